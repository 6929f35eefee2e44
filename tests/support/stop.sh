# Sourced by the scripts that start the editor. stop_and_wait PID ends a process this script
# started (SIGTERM, then SIGKILL after 10 s) and waits until it is gone. The editor writes its
# recovery copy when it is told to end, so a cleanup that removed the temporary folder at once
# would race with that write.
stop_and_wait() {
  local pid=$1
  [ -n "$pid" ] || return 0
  kill "$pid" 2>/dev/null || true
  for _ in $(seq 100); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  kill -KILL "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
}
