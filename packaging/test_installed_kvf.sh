#!/usr/bin/env bash
# The installed kvf on a private X display (run under xvfb-run by test_package.sh): an ordinary start shows
# the versioned caption, writes no per-user desktop entry or MIME package and keeps its Container folder
# in the data home; "kvf FILE", as the desktop entry starts it, asks for the vault's key.
# Usage: test_installed_kvf.sh VERSION VAULT (HOME and XDG_RUNTIME_DIR point at temporary folders)
set -uo pipefail
version=$1 vault=$2
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# Polls for a window whose name matches $1 for up to $2 seconds.
wait_window() {
  local deadline=$((SECONDS + $2))
  while [ $SECONDS -lt $deadline ]; do
    xdotool search --name "$1" >/dev/null 2>&1 && return 0
    sleep 0.2
  done
  return 1
}

/usr/bin/kvf >"$HOME/kvf.log" 2>&1 &
pid=$!
if wait_window "^KVF v$version - Vantrel Password Storage\$" 60; then
  data=$HOME/.local/share
  for leftover in applications mime icons; do
    [ ! -e "$data/$leftover" ] || fail "the installed program wrote $data/$leftover"
  done
  for sub in Encrypted Decrypted; do
    [ -d "$data/vantrel-kvf/Container/$sub" ] || fail "no $data/vantrel-kvf/Container/$sub"
  done
  [ ! -e /usr/bin/Container ] || fail "a Container folder beside the installed program"
else
  fail "no main window captioned \"KVF v$version - Vantrel Password Storage\" within 60 s: $(cat "$HOME/kvf.log")"
fi
kill "$pid" 2>/dev/null
wait "$pid" 2>/dev/null

/usr/bin/kvf "$vault" >"$HOME/kvf.log" 2>&1 &
pid=$!
wait_window '^KEY$' 60 || fail "kvf FILE showed no key prompt within 60 s: $(cat "$HOME/kvf.log")"
kill "$pid" 2>/dev/null
wait "$pid" 2>/dev/null
[ "$failures" -eq 0 ]
