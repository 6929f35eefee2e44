# Sourced by the scripts that need a virtual X server. start_xvfb LOG starts one on a display
# number nobody uses, waits for its socket and exports DISPLAY; its pid is in xvfb_pid, for the
# caller's cleanup. -noreset: an X server resets when its last client leaves, and an editor
# started during that reset cannot connect; the tests that start one editor after another would
# fail now and then.
start_xvfb() {
  local n display=""
  for n in $(seq 90 140); do
    [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ] || { display=":$n"; break; }
  done
  Xvfb "$display" -screen 0 1024x768x24 -nolisten tcp -noreset >"$1" 2>&1 &
  xvfb_pid=$!
  for _ in $(seq 100); do [ -e "/tmp/.X11-unix/X${display#:}" ] && break; sleep 0.1; done
  export DISPLAY=$display
}

. "$(dirname "${BASH_SOURCE[0]}")/stop.sh"

# start_xvfb_in_temp: a private temporary folder in $work and an X server whose log is kept there;
# when the script exits, the editor started by start_editor (if any) is ended and waited for,
# then the server and the folder go.
start_xvfb_in_temp() {
  work=$(mktemp -d)
  xvfb_pid="" app_pid=""
  trap 'stop_and_wait "$app_pid"; if [ -n "$xvfb_pid" ]; then kill "$xvfb_pid" 2>/dev/null || true; fi; rm -rf "$work"' EXIT
  start_xvfb "$work/xvfb.log"
}

# start_editor BINARY [ARGUMENT...]: a private copy of the editor in $work (so the settings file
# it writes beside itself stays there), started with a home, configuration and state of its own
# in $work and the arguments given; its pid is in app_pid, its window in win.
start_editor() {
  cp "$1" "$work/tsubu"
  cp "$(dirname "$1")/tsubu-decode" "$work/"  # its decoder, beside it as in the build folder
  HOME=$work XDG_CONFIG_HOME=$work/config XDG_STATE_HOME=$work/state QT_QPA_PLATFORM=xcb \
    "$work/tsubu" "${@:2}" &
  app_pid=$!
  win=$(timeout 30 xdotool search --sync --onlyvisible --pid "$app_pid" | head -n 1)
  [ -n "$win" ] || { echo "FAIL: no window"; exit 1; }
}

# settled_shot: a screenshot of the editor's window in $work/shot.xwd, taken once two in a row
# agree: the frame is complete.
settled_shot() {
  local prev="" sum
  for _ in $(seq 50); do
    sleep 0.2
    xwd -silent -id "$win" >"$work/shot.xwd"
    sum=$(md5sum <"$work/shot.xwd")
    [ "$sum" = "$prev" ] && return
    prev=$sum
  done
}
