#!/usr/bin/env bash
# Unpacks the built Debian package into a temporary root (dpkg -x) and checks it: the files
# CMake installs under /usr plus Debian's documents and nothing else, the version, the
# dependencies the editor loads as Qt plugins, a stripped and hardened program whose debug
# symbols are in the -dbgsym package, that the unpacked program starts, and that it keeps its
# settings in the user's configuration folder, never beside itself. (Fortified calls are not
# checked: the program happens to make none that the compiler could fortify.)
# usage: package_test.sh BUILD_DIR OUT_DIR VERSION
set -euo pipefail
build=$1 out=$2 version=$3
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
. "$here/../support/stop.sh"
. "$here/../support/settings_place.sh"
arch=$(dpkg --print-architecture)
shopt -s nullglob
debs=("$out"/tsubu_"$version"-*_"$arch".deb)
if [ ${#debs[@]} -eq 0 ]; then
  echo "SKIP: no package for version $version in $out (scripts/package builds it)"
  exit 77
fi
deb=${debs[0]}
work=$(mktemp -d)
app_pid=""
cleanup() {
  stop_and_wait "$app_pid"
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*"; exit 1; }
passed=0
echo "checking $deb"

# What the package holds is what CMake installs, with Debian's documents beside it.
DESTDIR="$work/cmake" cmake --install "$build" --prefix /usr >/dev/null
want=$( (cd "$work/cmake" && find . -type f | sed 's|^\(\./usr/share/man/.*\)$|\1.gz|'
  printf '%s\n' ./usr/share/doc/tsubu/changelog.Debian.gz ./usr/share/doc/tsubu/copyright \
    ./usr/share/lintian/overrides/tsubu) | sort)
dpkg -x "$deb" "$work/root"
got=$(cd "$work/root" && find . -type f | sort)
if [ "$got" != "$want" ]; then
  echo "FAIL: packaged files differ from the install"; diff <(echo "$want") <(echo "$got") || true
  exit 1
fi
passed=$((passed + 1))

deb_version=$(dpkg-deb -f "$deb" Version)
[ "${deb_version%-*}" = "$version" ] || fail "package version $deb_version, build $version"
# Qt loads these as plugins at run time, so no shared-library dependency names them.
depends=$(dpkg-deb -f "$deb" Depends)
for need in libqt6svg6 qt6-wayland qt6-translations-l10n fonts-ipaexfont-gothic; do
  grep -qE "(^|[ ,|])$need([ ,(]|$)" <<<"$depends" || fail "Depends lacks $need: $depends"
done
for lib in libqt6core6 libqt6gui6 libqt6widgets6; do
  grep -qE "(^|[ ,])$lib " <<<"$depends" || fail "Depends lacks $lib (shlibs): $depends"
done
passed=$((passed + 1))

# Stripped, with its debug symbols in tsubu-dbgsym under the program's build id; built with
# the distribution's hardening (position independent, read-only relocations bound at start).
program=$work/root/usr/bin/tsubu
# (Each listing is read whole: grep -q would close the pipe early, and pipefail would count it.)
kind=$(file -b "$program")
[[ "$kind" == *", stripped"* ]] || fail "the program is not stripped: $kind"
build_id=$(readelf -n "$program" | sed -n 's/.*Build ID: \([0-9a-f]*\).*/\1/p')
dbgsym=$out/tsubu-dbgsym_${deb_version}_$arch.deb
[ -f "$dbgsym" ] || fail "no $dbgsym"
debug_files=$(dpkg-deb -c "$dbgsym")
grep -qF "usr/lib/debug/.build-id/${build_id:0:2}/${build_id:2}.debug" <<<"$debug_files" ||
  fail "tsubu-dbgsym has no symbols for build id $build_id"
header=$(readelf -h "$program") dynamic=$(readelf -d "$program") segments=$(readelf -l "$program")
grep -q 'DYN (Position-Independent Executable' <<<"$header" || fail "not position independent"
grep -qE 'FLAGS.*BIND_NOW|FLAGS_1.*NOW' <<<"$dynamic" || fail "relocations not bound at start"
grep -q 'GNU_RELRO' <<<"$segments" || fail "no read-only relocations"
passed=$((passed + 1))

# Every library the unpacked program needs is on this machine, and it starts.
missing=$(ldd "$program")
missing=$(grep 'not found' <<<"$missing" || true)
[ -z "$missing" ] || fail "missing libraries: $missing"
HOME=$work XDG_CONFIG_HOME=$work/config XDG_STATE_HOME=$work/state QT_QPA_PLATFORM=offscreen \
  "$program" >"$work/app.log" 2>&1 &
app_pid=$!
sleep 3
kill -0 "$app_pid" 2>/dev/null || { cat "$work/app.log"; fail "the packaged program ended at start"; }
passed=$((passed + 1))

# Unpacked away from /usr, it still knows itself installed: nothing is written into usr/bin.
kill "$app_pid"
wait "$app_pid" || true
app_pid=""
settings_kept_in_config "$program" "$work/home"
passed=$((passed + 1))
echo "package: $passed passed, 0 failed"
