#!/usr/bin/env bash
# Builds the Debian package from the build tree, installs it with apt-get, checks the installed programs
# and desktop files, removes it and checks that nothing of it is left. Installs into this machine, so it
# runs only as root (CI) and skips otherwise (exit 77).
# Usage: test_package.sh BUILD_DIR VERSION APP_ID DESKTOP_ID
set -uo pipefail
build=$1 version=$2 app_id=$3 desktop_id=$4
package=kvf

if [ "$(id -u)" -ne 0 ]; then
  echo "SKIP: the package test installs into the system and runs only as root"
  exit 77
fi
if dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
  echo "SKIP: package $package is already installed here; the test would replace and remove it"
  exit 77
fi

failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
work=$(mktemp -d)
installed=0
cleanup() {
  [ "$installed" -eq 1 ] && apt-get remove -y -qq "$package" >/dev/null 2>&1
  rm -rf "$work"
}
trap cleanup EXIT

echo "== cpack"
cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work/out" >"$work/cpack.log" 2>&1 ||
  { cat "$work/cpack.log"; echo "FAIL: cpack"; exit 1; }
deb="$work/out/${package}_${version}_$(dpkg --print-architecture).deb"
[ -f "$deb" ] || { ls "$work/out"; echo "FAIL: $deb not built"; exit 1; }
echo "$(basename "$deb"): $(stat -c %s "$deb") bytes"
dpkg-deb -f "$deb" Depends

echo "== lintian"
lintian --fail-on error --info "$deb" || fail "lintian reports errors"

echo "== apt-get install"
export DEBIAN_FRONTEND=noninteractive
apt-get install -y -qq "$deb" >"$work/apt.log" 2>&1 || { cat "$work/apt.log"; echo "FAIL: apt-get install"; exit 1; }
installed=1
dpkg -L "$package" | sort >"$work/files"

out=$(/usr/bin/kvf-cli --version) || fail "kvf-cli --version exit status"
[ "$out" = "kvf-cli $version" ] || fail "kvf-cli --version printed '$out'"

# A round trip through the installed kvf-cli: JSON -> vault -> JSON.
json='{"accounts":[{"type":"Web","username":"anna","password":"pässwörd€"}],"bookmarks":[{"url":"https://example.org/","category":"News"}],"notes":[{"text":"Renew","date":"13/12/2026"}]}'
printf '%s\n' "$json" >"$work/in.json"
echo 'round trip key' | /usr/bin/kvf-cli --key-stdin import "$work/in.json" "$work/vault.KVF" || fail "kvf-cli import"
echo 'round trip key' | /usr/bin/kvf-cli --key-stdin export "$work/vault.KVF" >"$work/out.json" || fail "kvf-cli export"
/usr/bin/python3 -c 'import json,sys; a,b=(json.load(open(f, encoding="utf-8")) for f in sys.argv[1:]); sys.exit(a!=b)' \
  "$work/in.json" "$work/out.json" || fail "export differs from what was imported: $(cat "$work/out.json")"

echo "== desktop files"
desktop-file-validate "/usr/share/applications/$desktop_id.desktop" || fail "desktop-file-validate"
appstreamcli validate --no-net "/usr/share/metainfo/$app_id.metainfo.xml" || fail "appstreamcli validate"
update-mime-database /usr/share/mime
touch "$work/Vault.KVF" "$work/lower.kvf"
for f in "$work/Vault.KVF" "$work/lower.kvf"; do
  type=$(HOME="$work" XDG_DATA_HOME="$work/data" xdg-mime query filetype "$f")
  [ "$type" = "application/x-kvf-vault" ] || fail "xdg-mime query filetype $(basename "$f") gave '$type'"
done
for page in kvf kvf-cli; do
  man -w "$page" || fail "man -w $page"
done
for size in 16 22 24 32 48 64 128 256; do
  icon=/usr/share/icons/hicolor/${size}x$size/apps/$desktop_id.png
  [ "$(file -b "$icon" | cut -d, -f2 | tr -d ' ')" = "${size}x$size" ] || fail "icon $icon: $(file -b "$icon")"
done
[ -f /usr/share/doc/$package/help.html ] || fail "manual missing"

echo "== the installed kvf"
if command -v xvfb-run >/dev/null && command -v xdotool >/dev/null; then
  mkdir -p "$work/home" "$work/run" && chmod 700 "$work/run"
  # The test run may set QT_QPA_PLATFORM=offscreen for the widget tests: the installed kvf needs the X display.
  # -noreset: the server would otherwise reset when the first kvf closes, and the second could not connect.
  env -u XDG_DATA_HOME -u XDG_CONFIG_HOME -u WAYLAND_DISPLAY HOME="$work/home" XDG_RUNTIME_DIR="$work/run" \
    QT_QPA_PLATFORM=xcb xvfb-run -a -s "-screen 0 1024x768x24 -noreset" "$(dirname "$0")/test_installed_kvf.sh" "$version" "$work/vault.KVF" ||
    fail "the installed kvf"
else
  fail "xvfb-run or xdotool missing"
fi

echo "== apt-get remove"
apt-get remove -y -qq "$package" >"$work/apt.log" 2>&1 || { cat "$work/apt.log"; fail "apt-get remove"; }
installed=0
# Every path of the package is gone, except folders other packages still own.
while read -r path; do
  [ -e "$path" ] || continue
  if [ -d "$path" ] && dpkg -S "$path" >/dev/null 2>&1; then
    continue
  fi
  fail "left after removal: $path"
done <"$work/files"
[ ! -e /usr/share/mime/application/x-kvf-vault.xml ] || fail "the MIME database still knows application/x-kvf-vault"

[ "$failures" -eq 0 ] && echo "package test passed" || echo "$failures failure(s)"
[ "$failures" -eq 0 ]
