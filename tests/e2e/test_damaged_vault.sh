#!/usr/bin/env bash
# A vault with a line that cannot be read, opened with /r: after the key a "Damaged Vault" box asks first.
# Cancel (Esc) starts the program with nothing loaded, so closing asks nothing; "Load what can be read"
# loads the rest and counts the lists as changed, so closing asks before anything is lost. The file is
# never touched.
. "$(dirname "$0")/lib.sh"
: "${KVF_CLI:?}"

cat >"$SANDBOX/records.json" <<'JSON'
{"accounts":[{"type":"mail","username":"ann","password":"pw1"},{"type":"bank","username":"bo","password":"pw2"}],
 "bookmarks":[],"notes":[]}
JSON
vault=$SANDBOX/damaged.KVF
printf 'the key\n' | "$KVF_CLI" --key-stdin import "$SANDBOX/records.json" "$vault" >/dev/null ||
    fail "kvf-cli could not make a vault"
printf '%s\r\n' 'not*base64*at*all' >>"$vault"
before=$(sha256sum <"$vault")

# open_damaged VAR: starts kvf /r on the vault, gives the key and waits for the question; BOX is its window.
open_damaged() {
    local var=$1 pid
    start "$var" "$KVF" /r "$vault"
    pid=${!var}
    answer_prompt "$pid" "the key"
    BOX=$(find_window "$pid" '^Damaged Vault$' 20) ||
        { show_output; fail "no \"Damaged Vault\" box; the program shows: $(windows_of "$pid")"; }
}

note "Cancel"
open_damaged cancelled
press "$BOX" Escape
wait_gone "$BOX" || fail "the box stays after Esc"
win=$(find_window "$cancelled" 'Vantrel' 20) || { show_output; fail "no main window after Cancel"; }
press "$win" alt+F4
wait_exit "$cancelled" 10
[ "$EXIT_CODE" = 0 ] || { show_output; fail "closing after Cancel: '$EXIT_CODE' (a question?), expected 0"; }

note "Load what can be read"
open_damaged loaded
activate "$BOX"
# The focus starts on Cancel, the default; the other button is one Tab away.
xdotool key Tab space
wait_gone "$BOX" || fail "the box stays after choosing Load what can be read"
win=$(find_window "$loaded" 'Vantrel' 20) || { show_output; fail "no main window after loading"; }
press "$win" alt+F4
question=$(find_window "$loaded" '^Vantrel Password Storage$' 10) ||
    fail "closing after loading a damaged vault asked nothing; shown: $(windows_of "$loaded")"
press "$question" alt+n
wait_exit "$loaded" 10
[ "$EXIT_CODE" = 0 ] || { show_output; fail "kvf ended with '$EXIT_CODE' after No, expected 0"; }

[ "$(sha256sum <"$vault")" = "$before" ] || fail "the damaged vault was changed"
note "asked before loading; Cancel loaded nothing, loading counted as a change"
