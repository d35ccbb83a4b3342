#!/usr/bin/env bash
# On a desktop with nothing to open a file or URL (no xdg-open, no browser), Help > Read Manual says in a box
# captioned ERROR what could not be opened, instead of doing nothing.
. "$(dirname "$0")/lib.sh"

empty_path=$SANDBOX/bin
mkdir -p "$empty_path"
start kvf env PATH="$empty_path" BROWSER= "$KVF"
win=$(find_window "$kvf" . 20) || { show_output; fail "no main window"; }
open_menu "$win" 3 0 # Help > Read Manual
box=$(find_window "$kvf" '^ERROR$' 10) || fail "Read Manual without an opener shows nothing; shown: $(windows_of "$kvf")"
press "$box" Return
wait_gone "$box" 10 || fail "the message stays"
kill -0 "$kvf" 2>/dev/null || fail "the program ended"
note "the missing opener was reported"
