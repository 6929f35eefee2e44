#!/usr/bin/env bash
# Installs into a temporary prefix: exactly the program, its desktop entry and its icon, and a
# desktop entry that validates.
set -euo pipefail
build=$1
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build" --prefix "$prefix" >/dev/null
got=$(cd "$prefix" && find . -type f | sort)
want=$(printf '%s\n' ./bin/tsubu ./share/applications/tsubu.desktop \
  ./share/icons/hicolor/scalable/apps/tsubu.svg | sort)
if [ "$got" != "$want" ]; then
  echo "FAIL: installed files differ"; diff <(echo "$want") <(echo "$got") || true; exit 1
fi
desktop-file-validate "$prefix/share/applications/tsubu.desktop"
grep -q '^Exec=tsubu %f$' "$prefix/share/applications/tsubu.desktop"
for type in image/vnd.microsoft.icon image/bmp image/jpeg image/gif; do
  grep -q "^MimeType=.*$type;" "$prefix/share/applications/tsubu.desktop" || { echo "FAIL: $type"; exit 1; }
done
# The installed program's folder is not writable for a user, so settings go to ~/.config; the
# binary itself must start (its own check is the smoke test).
[ -x "$prefix/bin/tsubu" ]
echo "install: 1 passed, 0 failed"
