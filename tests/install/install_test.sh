#!/usr/bin/env bash
# Installs into a temporary prefix: exactly the program, its picture decoder, its desktop entry, its icon, its
# AppStream metadata and its two manual pages; the entry and the metadata validate and agree
# with each other and with the application id, the manual pages format without a warning, and
# the installed program keeps its settings in the user's configuration folder, not beside it,
# although this prefix (unlike the one it was configured with) can be written.
# The entry offers the editor for exactly the MIME types of the kinds table, as the build wrote
# them out (MIME_LIST, one a line), and the metadata names the same.
# usage: install_test.sh BUILD_DIR SOURCE_DIR APP_ID VERSION MIME_LIST
set -euo pipefail
build=$1 source=$2 app_id=$3 version=$4 mime_list=$5
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
. "$here/../support/settings_place.sh"
prefix=$(mktemp -d) home=$(mktemp -d)
trap 'rm -rf "$prefix" "$home"' EXIT
passed=0
fail() { echo "FAIL: $*"; exit 1; }
cmake --install "$build" --prefix "$prefix" >/dev/null

desktop=share/applications/$app_id.desktop
metainfo=share/metainfo/$app_id.metainfo.xml
got=$(cd "$prefix" && find . -type f | sort)
decoder=libexec/tsubu/tsubu-decode
want=$(printf './%s\n' bin/tsubu "$decoder" "$desktop" share/icons/hicolor/scalable/apps/tsubu.svg "$metainfo" \
  share/man/man1/tsubu.1 share/man/ja/man1/tsubu.1 | sort)
if [ "$got" != "$want" ]; then
  echo "FAIL: installed files differ"; diff <(echo "$want") <(echo "$got") || true; exit 1
fi
[ -x "$prefix/bin/tsubu" ] || fail "bin/tsubu is not executable"
passed=$((passed + 1))

# The editor finds its decoder from its own folder, and the decoder starts: it refuses to run
# unless its parent started it (status 2), after its libraries loaded.
[ -x "$prefix/bin/../$decoder" ] || fail "$decoder is not where the editor looks"
status=0
"$prefix/$decoder" any 1 </dev/null >/dev/null 2>&1 || status=$?
[ "$status" = 2 ] || fail "$decoder did not start (status $status)"
passed=$((passed + 1))

desktop-file-validate "$prefix/$desktop"
grep -q '^Exec=tsubu %f$' "$prefix/$desktop" || fail "Exec line"
[ -s "$mime_list" ] || fail "no MIME types in $mime_list"
opens=$(sed -n 's/^MimeType=//p' "$prefix/$desktop" | tr ';' '\n' | sed '/^$/d' | sort)
[ "$opens" = "$(sort "$mime_list")" ] ||
  fail "the desktop entry opens $(echo $opens), the kinds table reads $(echo $(cat "$mime_list"))"
passed=$((passed + 1))

# The metadata a software centre shows: valid by the strictest rules, about this program.
appstreamcli validate --no-net --pedantic "$prefix/$metainfo"
python3 - "$prefix/$metainfo" "$prefix/$desktop" "$app_id" "$version" <<'EOF'
import sys
import xml.etree.ElementTree as ET

metainfo, desktop, app_id, version = sys.argv[1:]
root = ET.parse(metainfo).getroot()
lang = "{http://www.w3.org/XML/1998/namespace}lang"
failures = []
if root.findtext("id") != app_id:
    failures.append(f"id {root.findtext('id')!r}, want {app_id!r}")
launchable = root.findtext("launchable[@type='desktop-id']")
if launchable != app_id + ".desktop":
    failures.append(f"launchable {launchable!r}, want {app_id}.desktop")
for tag in ("name", "summary"):
    langs = {e.get(lang) for e in root.findall(tag)}
    if langs != {None, "ja"}:
        failures.append(f"{tag} in {sorted(map(str, langs))}, want English and Japanese")
desc_langs = {p.get(lang) for p in root.findall("description/p")}
if desc_langs != {None, "ja"}:
    failures.append(f"description in {sorted(map(str, desc_langs))}, want English and Japanese")
entry = dict(line.split("=", 1) for line in open(desktop, encoding="utf-8").read().splitlines()
             if "=" in line and not line.startswith("#"))
opens = [t for t in entry.get("MimeType", "").split(";") if t]
offered = [e.text for e in root.findall("provides/mediatype")]
if sorted(offered) != sorted(opens):
    failures.append(f"media types {offered}, the desktop entry opens {opens}")
releases = [r.get("version") for r in root.findall("releases/release")]
if not releases or releases[0] != version:
    failures.append(f"newest release {releases[:1]}, the build is version {version}")
if root.find("content_rating") is None:
    failures.append("no content rating")
if failures:
    sys.exit("FAIL: metainfo:\n  " + "\n  ".join(failures))
EOF
passed=$((passed + 1))

# The manual pages, as man shows them, with every warning of groff and man.
for page in share/man/man1/tsubu.1 share/man/ja/man1/tsubu.1; do
  warnings=$(LC_ALL=C.UTF-8 MANROFFSEQ='' MANWIDTH=80 \
    man --warnings -E UTF-8 -l -Tutf8 -Z "$prefix/$page" 2>&1 >/dev/null)
  [ -z "$warnings" ] || fail "$page: $warnings"
  text=$(LC_ALL=C.UTF-8 MANWIDTH=80 man -l "$prefix/$page" 2>/dev/null)
  grep -q "tsubu $version" <<<"$text" || fail "$page does not name version $version"
  for word in Esc F4 Ctrl+Z Backspace tsubu.ini XDG_CONFIG_HOME XDG_STATE_HOME; do
    grep -qF "$word" <<<"$text" || fail "$page does not mention $word"
  done
done
passed=$((passed + 1))

# Started and ended, the installed program writes nothing into the prefix.
settings_kept_in_config "$prefix/bin/tsubu" "$home"
got=$(cd "$prefix" && find . -type f | sort)
[ "$got" = "$want" ] || fail "the program wrote into its prefix: $got"
passed=$((passed + 1))

# The Debian package carries the version CMake builds.
changelog_version=$(sed -n '1s/^tsubu (\([^)]*\)).*/\1/p' "$source/debian/changelog")
[ "${changelog_version%-*}" = "$version" ] ||
  fail "debian/changelog is at $changelog_version, CMakeLists.txt at $version"
passed=$((passed + 1))
echo "install: $passed passed, 0 failed"
