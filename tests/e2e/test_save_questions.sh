#!/usr/bin/env bash
# File > Save on the real window: a key typed twice differently writes nothing; saving over an existing vault
# asks first, also when the name is typed without ".KVF"; the dialogs leave nothing in the config folder.
. "$(dirname "$0")/lib.sh"

start kvf "$KVF"
win=$(find_window "$kvf" . 20) || { show_output; fail "no main window"; }
vault=$SANDBOX/v.KVF

save_as() { # NAME: File > Save, then the name typed into the save dialog
    open_menu "$win" 0 1
    answer_prompt "$kvf" "$1" '^Save As$'
}

note "a different confirmation writes nothing"
save_as "$SANDBOX/v"
answer_prompt "$kvf" "secret one"
answer_prompt "$kvf" "secret two"
box=$(find_window "$kvf" '^KEY$' 10) || fail "no message after two different keys; shown: $(windows_of "$kvf")"
press "$box" Return
wait_gone "$box" 10 || fail "the message stays"
[ ! -e "$vault" ] || fail "a vault was written although the keys differ"

note "the same key twice saves"
save_as "$SANDBOX/v"
answer_prompt "$kvf" "secret one"
answer_prompt "$kvf" "secret one"
for _ in $(seq 50); do [ -s "$vault" ] && break; sleep 0.1; done
[ -s "$vault" ] || fail "no vault written with a confirmed key"
before=$(sha256sum "$vault")

note "saving over it asks, and No keeps it"
save_as "$SANDBOX/v"
question=$(find_window "$kvf" '^Confirm Save As$' 10) ||
    fail "no question before replacing $vault; shown: $(windows_of "$kvf")"
press "$question" Escape
wait_gone "$question" 10 || fail "the question stays after Esc"
sleep 0.5
if find_window "$kvf" '^KEY$' 1 >/dev/null; then fail "a key was asked for a Save the user declined"; fi
[ "$(sha256sum "$vault")" = "$before" ] || fail "the vault changed although replacing it was declined"

left=$(find "$XDG_CONFIG_HOME" -mindepth 1 | head -5)
[ -z "$left" ] || fail "the program left files in the config folder: $left"
note "nothing under $XDG_CONFIG_HOME"
