#!/usr/bin/env bash
# Notes dated today on sway: after a /r start two popups slide in as layer-shell overlays in the
# bottom-right corner of the 1280x800 output (16 pixels from the right, 2 from the bottom, the second
# 123 pixels higher), found by their pixels in a screenshot; neither is a window of sway's tree, the
# main window keeps the focus, a right click closes one at once and the other closes by itself after its
# ten seconds.
. "$(dirname "$0")/lib.sh"
. "$(dirname "$0")/kvf_lib.sh"
: "${KVF:?}" "${KVF_CLI:?}" "${KVF_VPOINTER:?}"

today=$(date +%d/%m/%Y)
cat >"$SANDBOX/records.json" <<JSON
{"accounts":[],"bookmarks":[],"notes":[
 {"text":"dentist at nine","date":"$today"},
 {"text":"not today","date":"01/01/2999"},
 {"text":"call the bank","date":"$today"}]}
JSON
vault="$SANDBOX/notes.KVF"
printf 'note key\n' | "$KVF_CLI" --key-stdin import "$SANDBOX/records.json" "$vault" || fail "kvf-cli could not make a vault"
[ "$(id -u)" -eq 0 ] && chown "$WL_USER:" "$vault"
wl_program_copy

wl_pointer_start
wl_start kvf "$WL_KVF" /r "$vault"
key_box=$(wl_find_window "$kvf" '^KEY$' 30) || { show_output; fail "no KEY box"; }
# The main window floats in the top-left corner, so that the popups' corner shows the bare background.
wl_msg "for_window [pid=$kvf title=\"Vantrel\"] floating enable, resize set 500 400, move position 0 0" >/dev/null
wl_focus "$key_box" || fail "the KEY box does not get the focus"
wl_type 'note key'
wl_type -k Return
main=$(wl_find_window "$kvf" 'Vantrel' 30) || { show_output; fail "no main window after the key"; }
wl_wait_focused "$main" || fail "the main window does not have the focus"

expected="1116 554 148 121
1116 677 148 121"
shot=$SANDBOX/shot.ppm
found=""
for _ in $(seq 100); do
    wl_run grim -t ppm "$shot" 2>/dev/null || true
    found=$(/usr/bin/python3 "$(dirname "$0")/popups.py" "$shot" 1190 2>/dev/null || true)
    [ "$found" = "$expected" ] && break
    sleep 0.1
done
[ "$found" = "$expected" ] || { show_output; fail "popups at '${found//$'\n'/, }', expected '${expected//$'\n'/, }'"; }
shown_at=$(date +%s)
note "popups at ${found//$'\n'/ and }"

# A right click on the upper one closes it at once; the focus stays.
click 1190 614 3
pointer_away
for _ in $(seq 50); do
    wl_run grim -t ppm "$shot" 2>/dev/null || true
    found=$(/usr/bin/python3 "$(dirname "$0")/popups.py" "$shot" 1190 2>/dev/null || true)
    [ "$found" = "1116 677 148 121" ] && break
    sleep 0.1
done
[ "$found" = "1116 677 148 121" ] || fail "after a right click on the upper popup: '${found//$'\n'/, }'"

# Overlays, not windows: the tree holds the main window only.
titles=$(wl_windows | awk -F'\t' -v pid="$kvf" '$1 == pid {print $4}')
[ "$(wc -l <<<"$titles")" = 1 ] || fail "the program has windows: $titles"
grep -q "$today" <<<"$titles" && fail "a popup is a window: $titles"
wl_wait_focused "$main" 1 || fail "the focus left the main window"

for _ in $(seq 200); do
    wl_run grim -t ppm "$shot" 2>/dev/null || true
    found=$(/usr/bin/python3 "$(dirname "$0")/popups.py" "$shot" 1190 2>/dev/null || true)
    [ -z "$found" ] && break
    sleep 0.1
done
[ -z "$found" ] || fail "a popup remains after its time-out: $found"
elapsed=$(($(date +%s) - shown_at))
[ "$elapsed" -ge 8 ] || fail "the popup closed after ${elapsed} s, before its ten seconds"
kill -0 "$kvf" || fail "the program ended"
wl_wait_focused "$main" 1 || fail "the focus left the main window"
echo "PASS"
