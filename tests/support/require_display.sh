# require_display: ends the script with 77 (ctest: skipped) and the reason when
# there is no X display to open. Source it.
require_display() {
  if [ -z "${DISPLAY:-}" ]; then
    echo "skipped: no X display (DISPLAY is not set); run under xvfb-run, or use ./test"
    exit 77
  fi
  # A local display's socket, looked at without connecting: a connection that
  # left as the only client would reset the X server just before the test's own.
  local number=${DISPLAY#:}
  number=${number%%.*}
  if [[ "$DISPLAY" == :* && "$number" =~ ^[0-9]+$ ]] && [ ! -S "/tmp/.X11-unix/X$number" ]; then
    echo "skipped: the X display '$DISPLAY' has no socket in /tmp/.X11-unix; run under xvfb-run, or use ./test"
    exit 77
  fi
}
