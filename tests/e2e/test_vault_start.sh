#!/usr/bin/env bash
# Copies started with /r beside a running ordinary copy: no single-instance refusal; the key is asked in a
# "KEY" box before the main window; a wrong key ends the copy with 0 after an ERROR box; a missing file is
# reported and the main window opens anyway.
. "$(dirname "$0")/lib.sh"
: "${KVF_CLI:?}"

cat >"$SANDBOX/records.json" <<'JSON'
{"accounts":[{"type":"mail","username":"ann","password":"pw1"}],"bookmarks":[],"notes":[]}
JSON
vault="$SANDBOX/My Vault.KVF"
printf 'right key\n' | "$KVF_CLI" --key-stdin import "$SANDBOX/records.json" "$vault" ||
    fail "kvf-cli could not make a vault"

start ordinary "$KVF"
find_window "$ordinary" . 20 >/dev/null || { show_output; fail "the ordinary copy shows no window"; }

refused() { xdotool search --all --pid "$1" --name '^ERROR$' >/dev/null 2>&1; }

# The right key: the main window follows the key box.
start reader "$KVF" /r "$vault"
key_box=$(find_window "$reader" '^KEY$' 20) ||
    { show_output; fail "the /r copy shows no window captioned KEY; it shows: $(windows_of "$reader")"; }
expect_caption "$key_box" KEY
refused "$reader" && fail "the /r copy was refused"
type_into "$key_box" "right key"
press "$key_box" Return
wait_gone "$key_box" || fail "the KEY box stays after Return"
win=$(find_window "$reader" . 20) || { show_output; fail "no main window after the right key"; }
[ "$(window_name "$win")" != "ERROR" ] || fail "the right key was refused"
kill -0 "$ordinary" || fail "the ordinary copy ended"

# A wrong key: an ERROR box ("Key is Invalid"), then the process ends with 0.
start wrong "$KVF" -r "$vault"
key_box=$(find_window "$wrong" '^KEY$' 20) || { show_output; fail "the second /r copy asks no key"; }
type_into "$key_box" "wrong key"
press "$key_box" Return
wait_gone "$key_box" || fail "the KEY box stays after Return"
box=$(find_window "$wrong" '^ERROR$' 20) ||
    { show_output; fail "no ERROR box after a wrong key; the copy shows: $(windows_of "$wrong")"; }
expect_caption "$box" ERROR
press "$box" Return
wait_exit "$wrong" 10
[ "$EXIT_CODE" = 0 ] || fail "a wrong start-up key ended with '$EXIT_CODE', expected 0"

# A vault that does not exist: an error box, then the main window.
start missing "$KVF" /r "$SANDBOX/missing.kvf"
box=$(find_window "$missing" . 20) || { show_output; fail "the copy with a missing vault shows nothing"; }
note "missing vault: \"$(window_name "$box")\""
refused "$missing" && fail "the /r copy with a missing vault was refused"
press "$box" Return
wait_gone "$box" || fail "the error box stays after Return"
win=$(find_window "$missing" . 10) || fail "a missing start-up vault ended the program (or shows no window)"
note "then: \"$(window_name "$win")\""
