# require_display: ends the script with 77 (ctest: skipped) and the reason when
# there is no X display to open. Source it.
require_display() {
  if [ -z "${DISPLAY:-}" ]; then
    echo "skipped: no X display (DISPLAY is not set); run under xvfb-run, or use ./test"
    exit 77
  fi
  if command -v xdpyinfo >/dev/null && ! xdpyinfo >/dev/null 2>&1; then
    echo "skipped: the X display '$DISPLAY' cannot be opened; run under xvfb-run, or use ./test"
    exit 77
  fi
}
