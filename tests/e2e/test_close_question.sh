#!/usr/bin/env bash
# Closing the window with an account added since the start asks "Save changes to the vault?"; No ends the
# program without saving.
. "$(dirname "$0")/lib.sh"

start kvf "$KVF"
win=$(find_window "$kvf" . 20) || { show_output; fail "no main window"; }

# Account > Add from the Passwords list's context menu.
activate "$win"
xdotool mousemove --window "$win" 150 120 click 3
sleep 0.3
xdotool key Down Right Return
answer_prompt "$kvf" "Mail" '^Account Type$'
answer_prompt "$kvf" "anna" '^UserName$'
answer_prompt "$kvf" "pw" '^Password$'

press "$win" alt+F4
question=$(find_window "$kvf" '^Vantrel Password Storage$' 10) ||
    fail "no question on closing with an edit; shown: $(windows_of "$kvf")"
kill -0 "$kvf" 2>/dev/null || fail "the program ended before the question was answered"
press "$question" alt+n
wait_exit "$kvf" 10
[ "$EXIT_CODE" = 0 ] || { show_output; fail "kvf ended with '$EXIT_CODE' after No, expected 0"; }
note "No ended the program"
