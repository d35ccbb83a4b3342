#!/usr/bin/env bash
# A second ordinary copy rewrites the file association, says it is already running in a box captioned ERROR
# and ends with 0 once the box is closed; the first copy runs on. A dead copy's lock refuses nobody. A copy
# opened on a vault holds the rule once it runs: the same vault opened again ends at once and brings its
# window back, an ordinary start is refused.
. "$(dirname "$0")/lib.sh"

start first "$KVF"
first_win=$(find_window "$first" . 20) || { show_output; fail "the first copy shows no window"; }
entry=$XDG_DATA_HOME/applications/vantrel-kvf.desktop
[ -f "$entry" ] || fail "the first copy wrote no desktop entry"
rm -f "$entry"

start second "$KVF"
box=$(find_window "$second" '^ERROR$' 20) ||
    { show_output; fail "the second copy shows no window captioned ERROR; it shows: $(windows_of "$second")"; }
expect_caption "$box" ERROR
[ -f "$entry" ] || fail "the refused copy did not rewrite the file association"
others=$(xdotool search --all --onlyvisible --pid "$second" --name . 2>/dev/null | grep -vx "$box" || true)
[ -z "$others" ] || fail "the refused copy also shows other windows: $others"

press "$box" Return
wait_exit "$second" 10
[ "$EXIT_CODE" = 0 ] || { show_output; fail "the second copy ended with '$EXIT_CODE', expected 0"; }
kill -0 "$first" 2>/dev/null || fail "the first copy ended too"
# Polled: a search may fail while a window of the ended copy is being destroyed.
shown=""
for _ in $(seq 50); do
    if xdotool search --all --onlyvisible --pid "$first" --name . 2>/dev/null | grep -qx "$first_win"; then
        shown=1
        break
    fi
    sleep 0.1
done
[ -n "$shown" ] || fail "the first copy's window is gone"

# The first copy dies without cleaning up: the next ordinary copy starts normally.
kill -9 "$first"
start third "$KVF"
third_win=$(find_window "$third" . 20) || { show_output; fail "no copy starts after the first one died"; }
[ "$(window_name "$third_win")" != "ERROR" ] || fail "the lock of a dead copy still refuses new copies"

# A copy opened on a vault, once running, takes part in the single-instance rule.
kill -9 "$third"
: "${KVF_CLI:?}"
vault="$SANDBOX/Own Vault.KVF"
printf '%s\n' '{"accounts":[],"bookmarks":[],"notes":[]}' >"$SANDBOX/empty.json"
printf 'k\n' | "$KVF_CLI" --key-stdin import "$SANDBOX/empty.json" "$vault" || fail "kvf-cli could not make a vault"
start reader "$KVF" /r "$vault"
key_box=$(find_window "$reader" '^KEY$' 20) || { show_output; fail "no KEY box: $(windows_of "$reader")"; }
type_into "$key_box" k
press "$key_box" Return
wait_gone "$key_box" || fail "the KEY box stays after Return"
reader_win=$(find_window "$reader" 'Vantrel' 20) || { show_output; fail "no main window of the /r copy"; }
xdotool windowminimize "$reader_win"
for _ in $(seq 50); do
    xwininfo -id "$reader_win" 2>/dev/null | grep -q IsViewable || break
    sleep 0.1
done

start again "$KVF" /r "$SANDBOX/../$(basename "$SANDBOX")/Own Vault.KVF"
wait_exit "$again" 15
[ "$EXIT_CODE" = 0 ] || { show_output; fail "the second start on the same vault ended with '$EXIT_CODE'"; }
viewable=""
for _ in $(seq 100); do
    xwininfo -id "$reader_win" 2>/dev/null | grep -q IsViewable && viewable=1 && break
    sleep 0.1
done
[ -n "$viewable" ] || fail "the window open on the vault did not come back"
note "the same vault opened again brought the running window back"

start fourth "$KVF"
box=$(find_window "$fourth" '^ERROR$' 20) || { show_output; fail "an ordinary start beside the /r copy was not refused"; }
press "$box" Return
wait_exit "$fourth" 10
[ "$EXIT_CODE" = 0 ] || fail "the refused copy ended with '$EXIT_CODE'"
kill -0 "$reader" 2>/dev/null || fail "the /r copy ended"
note "an ordinary start beside the running /r copy was refused"
