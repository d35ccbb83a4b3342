#!/usr/bin/env bash
# A second ordinary copy rewrites the file association, says it is already running in a box captioned ERROR
# and ends with 0 once the box is closed; the first copy runs on. A dead copy's lock refuses nobody.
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
xdotool search --all --onlyvisible --pid "$first" --name . | grep -qx "$first_win" ||
    fail "the first copy's window is gone"

# The first copy dies without cleaning up: the next ordinary copy starts normally.
kill -9 "$first"
start third "$KVF"
third_win=$(find_window "$third" . 20) || { show_output; fail "no copy starts after the first one died"; }
[ "$(window_name "$third_win")" != "ERROR" ] || fail "the lock of a dead copy still refuses new copies"
