# Sourced by the install and package checks. settings_kept_in_config PROGRAM WORK starts an
# installed PROGRAM on Qt's offscreen platform with its home in WORK, ends it as the end of the
# session does (SIGTERM: the window closes and stores its placement) and fails unless the
# settings went to WORK/config/tsubu/tsubu.ini and nothing was written beside the program.
settings_kept_in_config() {
  local program=$1 work=$2 pid caught="" status=0
  mkdir -p "$work/runtime"
  chmod 700 "$work/runtime"
  HOME=$work XDG_CONFIG_HOME=$work/config XDG_STATE_HOME=$work/state \
    XDG_RUNTIME_DIR=$work/runtime QT_QPA_PLATFORM=offscreen "$program" >"$work/settings.log" 2>&1 &
  pid=$!
  # SIGTERM only once the program takes it: sent earlier, it would end the program unheard.
  for _ in $(seq 400); do
    caught=$(sed -n 's/^SigCgt:[[:space:]]*//p' "/proc/$pid/status" 2>/dev/null || true)
    [ -n "$caught" ] && (((16#$caught >> 14) & 1)) && break
    caught=""
    sleep 0.05
  done
  if [ -z "$caught" ]; then
    kill -KILL "$pid" 2>/dev/null || true
    cat "$work/settings.log"
    echo "FAIL: $program never took SIGTERM"
    return 1
  fi
  kill -TERM "$pid"
  wait "$pid" || status=$?
  if [ "$status" != 0 ]; then
    cat "$work/settings.log"
    echo "FAIL: $program ended with status $status at SIGTERM"
    return 1
  fi
  local beside
  beside=$(find "$(dirname "$program")" -maxdepth 1 -name '*.ini')
  if [ -n "$beside" ]; then
    echo "FAIL: settings written beside the installed program: $beside"
    return 1
  fi
  if ! grep -q '^Main=' "$work/config/tsubu/tsubu.ini" 2>/dev/null; then
    echo "FAIL: no placement in $work/config/tsubu/tsubu.ini"
    return 1
  fi
}
