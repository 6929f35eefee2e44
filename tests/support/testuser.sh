# Sourced by the smoke tests whose compositor and editor run as an unprivileged user when the
# tests run as root (sway refuses root; a desktop session is never root). as_test_user WORK sets
# the array run to the command prefix that runs a program as that user: empty when not root;
# as root, runuser as tsubu-test (made when missing), with WORK handed to it and a sanitizer's
# suppressions file copied where it can read it.
as_test_user() {
  local work=$1
  run=()
  [ "$(id -u)" -eq 0 ] || return 0
  if [[ "${LSAN_OPTIONS:-}" =~ suppressions=([^:]*) ]] && [ -f "${BASH_REMATCH[1]}" ]; then
    cp "${BASH_REMATCH[1]}" "$work/lsan.supp"
    export LSAN_OPTIONS=${LSAN_OPTIONS/suppressions=${BASH_REMATCH[1]}/suppressions=$work/lsan.supp}
  fi
  export PATH=$PATH:/usr/sbin:/sbin  # useradd and runuser
  local user=tsubu-test
  if ! id "$user" >/dev/null 2>&1; then
    useradd --system --user-group --no-create-home --home-dir /nonexistent \
      --shell /usr/sbin/nologin "$user"
  fi
  chown -R "$user:" "$work"
  run=(runuser -u "$user" --)
}
