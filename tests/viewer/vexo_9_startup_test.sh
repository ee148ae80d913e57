#!/usr/bin/env bash
# vexo_9 started as a user starts it, from a run-time folder of its own, on the
# X display of the test run: the start-up log, the window title, the exit codes.
set -u
program=$1
shaders=$2
close_window=$3
# shellcheck source=../support/require_display.sh
source "$(dirname "$0")/../support/require_display.sh"
require_display
folder=$(mktemp -d)
trap 'kill "$pid" 2>/dev/null; rm -rf "$folder"' EXIT
pid=
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
# ended_with_0 WHAT: the viewer $pid ends within 5 s of WHAT, with code 0.
ended_with_0() {
  for _ in $(seq 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
  if kill -0 "$pid" 2>/dev/null; then
    fail "still running after $1"
    kill "$pid"
  fi
  wait "$pid"
  code=$?
  [ "$code" = 0 ] || fail "exit code after $1 is $code"
  pid=
}

mkdir -p "$folder/SHADERS"
# A loopback port nobody listens on: the viewer runs without a server, whatever
# else runs on this machine.
port=$(python3 "$(dirname "$0")/../support/ports.py" free)
offline=(--server "127.0.0.1:$port")
cp "$shaders"/*.vsh "$shaders"/*.fsh "$folder/SHADERS/"
cd "$folder"

# Without Resources.xml: the parser's description after the shader log, code 1.
timeout 60 "$program" "${offline[@]}" --frames 60 >missing.log 2>&1
code=$?
[ "$code" = 1 ] || fail "exit code without Resources.xml is $code, not 1"
[ "$(tail -n 1 missing.log)" = "XML-loading result: File was not found" ] ||
  fail "last line without Resources.xml: $(tail -n 1 missing.log)"

cat >Resources.xml <<'XML'
<?xml version="1.0"?>
<Resources><Models><Model id="none"><Mesh path="MESHES\none.obj"/></Model></Models></Resources>
XML

# A long run to read the title from the window.
"$program" "${offline[@]}" --frames 100000 >run.log 2>&1 &
pid=$!
# Other viewers may share the display: find this one's window by its process.
window=$(timeout 60 xdotool search --all --sync --pid "$pid" --name '^vexo9: ' | head -n 1)
if [ -z "$window" ]; then
  fail "no window titled vexo9"
else
  title=$(xprop -id "$window" _NET_WM_NAME)
  wm_name=$(xprop -id "$window" WM_NAME)
  case "$title" in
    *'UTF8_STRING) = "vexo9: ['*'FPS] [MSAAх8][frustum-culling + nodes] [Узлов = 0 / 0] [Объектов = 0 / 0]"') ;;
    *) fail "title: $title" ;;
  esac
  [ "${wm_name#WM_NAME}" = "${title#_NET_WM_NAME}" ] || fail "WM_NAME differs: $wm_name"

  # Keys go to the focused window; without a window manager focus follows the pointer.
  xdotool mousemove --window "$window" 100 100
  xdotool windowraise "$window" windowfocus --sync "$window" key 1 2 2>/dev/null
  for _ in $(seq 100); do
    title=$(xprop -id "$window" _NET_WM_NAME)
    case "$title" in *'[MSAA off][отключена]'*) break ;; esac
    sleep 0.1
  done
  case "$title" in
    *'[MSAA off][отключена]'*) ;;
    *) fail "title after '1' and '2': $title" ;;
  esac

  # The close button of a window manager: the program ends with code 0.
  "$close_window" "$window"
fi
ended_with_0 "closing the window"

# -geometry places and sizes the window; Esc and q close it as the close button does.
for key in q Escape; do
  "$program" "${offline[@]}" -geometry 640x480+10+20 --frames 100000 >keys.log 2>&1 &
  pid=$!
  window=$(timeout 60 xdotool search --all --sync --pid "$pid" --name '^vexo9: ' | head -n 1)
  if [ -z "$window" ]; then
    fail "-geometry: no window"
  else
    geometry=$(xwininfo -id "$window" | awk '/Absolute upper-left X/ {x=$NF} /Absolute upper-left Y/ {y=$NF}
      /^ *Width:/ {w=$NF} /^ *Height:/ {h=$NF} END {print w "x" h "+" x "+" y}')
    [ "$geometry" = 640x480+10+20 ] || fail "-geometry 640x480+10+20 opened $geometry"
    xdotool mousemove --window "$window" 100 100
    xdotool windowraise "$window" windowfocus --sync "$window" key "$key" 2>/dev/null
  fi
  ended_with_0 "the key $key"
done

# Without --frames the frame to save never comes: refused at once.
timeout 60 "$program" "${offline[@]}" --screenshot never.png >refused.log 2>&1
code=$?
[ "$code" = 2 ] || fail "exit code of --screenshot without --frames is $code, not 2"
grep -q -- '--screenshot saves the last frame and wants --frames N' refused.log ||
  fail "--screenshot without --frames: $(cat refused.log)"

# --frames ends the program with code 0 and --screenshot saves the last frame;
# --verbose puts the shader log on the console.
rm -f vexo_9_shaders.log
timeout 60 "$program" "${offline[@]}" --frames 60 --screenshot shot.png --verbose >frames.log 2>&1
code=$?
[ "$code" = 0 ] || fail "exit code after --frames 60 is $code"
[ -s shot.png ] || fail "no screenshot"
[ "$(head -c 8 shot.png | od -An -tx1 | tr -d ' ')" = 89504e470d0a1a0a ] || fail "screenshot is not a PNG"

# The start-up log in its order.
[[ "$(head -n 1 frames.log)" == "OpenGL Version = "* ]] || fail "first line: $(head -n 1 frames.log)"
[ "$(sed -n 2p frames.log)" = "" ] || fail "no blank line after the version"
[ "$(grep -c '^program status \.\.\. 1$' frames.log)" = 9 ] || fail "not nine linked programs"
[ "$(grep -c '^\*\{80\}$' frames.log)" = 36 ] || fail "not 36 rows of asterisks"
order=$(grep -o -E '^(LOADING (VERTEX|FRAGMENT) SHADER "[^"]*"|XML-loading result: .*)$' frames.log | tr '\n' '|')
expected=
for name in DirectLight SkyBox BoundingBox SimplePostProcessing GreyPostProcessing SepiaPostProcessing \
            HorizontalGaussianBlur VerticalGaussianBlur DOF_PostProcessing; do
  expected+="LOADING VERTEX SHADER \"SHADERS/$name.vsh\"|LOADING FRAGMENT SHADER \"SHADERS/$name.fsh\"|"
done
expected+="XML-loading result: No error|"
[ "$order" = "$expected" ] || fail "start-up order: $order"

[ ! -e vexo_9_shaders.log ] || fail "--verbose wrote vexo_9_shaders.log"

# Without --verbose the shader log goes to a file, and the console says where.
timeout 60 "$program" "${offline[@]}" --frames 5 >quiet.log 2>&1
code=$?
[ "$code" = 0 ] || fail "exit code after --frames 5 is $code"
[ "$(head -n 1 quiet.log)" = "Shader log in vexo_9_shaders.log (--verbose shows it here)" ] ||
  fail "first line without --verbose: $(head -n 1 quiet.log)"
! grep -q -E 'LOADING|shader text|program status' quiet.log || fail "shader log on the console without --verbose"
[ "$(grep -c '^program status \.\.\. 1$' vexo_9_shaders.log)" = 9 ] || fail "not nine linked programs in vexo_9_shaders.log"
grep -q '^XML-loading result: No error$' quiet.log || fail "no XML-loading line on the console"

# The texture sampling is chosen by the renderer and said in one line, before
# the catalogue is read; --sampling forces either choice. Test displays are
# Xvfb with Mesa llvmpipe, a software rasterizer.
for sampling in auto anisotropic trilinear; do
  args=()
  [ "$sampling" = auto ] || args=(--sampling "$sampling")
  timeout 60 "$program" "${offline[@]}" --frames 2 "${args[@]}" >sampling.log 2>&1
  line=$(grep '^Texture sampling: ' sampling.log)
  [ "$(grep -c '^Texture sampling: ' sampling.log)" = 1 ] || fail "$sampling: not one sampling line"
  case "$sampling" in
    auto) expected="Texture sampling: trilinear in every mode: llvmpipe * is a software rasterizer, *" ;;
    anisotropic) expected="Texture sampling: anisotropic x8 in every mode (forced by --sampling anisotropic)" ;;
    trilinear) expected="Texture sampling: trilinear in every mode (forced by --sampling trilinear)" ;;
  esac
  # shellcheck disable=SC2053
  [[ "$line" == $expected ]] || fail "$sampling: $line"
  [ "$(grep -n -e '^Texture sampling: ' -e '^XML-loading result: ' sampling.log | cut -d: -f2 | tr '\n' ' ')" = \
    "Texture sampling XML-loading result " ] || fail "$sampling: the sampling line does not precede the catalogue's"
done
timeout 60 "$program" "${offline[@]}" --frames 2 --sampling sharp >bad.log 2>&1
code=$?
[ "$code" = 2 ] || fail "exit code of --sampling sharp is $code, not 2"
grep -q 'sampling wants auto, anisotropic or trilinear, got "sharp"' bad.log || fail "--sampling sharp: $(cat bad.log)"

if [ "$failures" -gt 0 ]; then
  echo "--- frames.log (tail)"; tail -n 20 frames.log
  exit 1
fi
echo "vexo_9 start-up: all checks passed"
