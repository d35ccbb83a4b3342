#!/usr/bin/env bash
# Files dragged from another program onto the Files tab with the mouse become its rows, in the order of
# the drag; a text drag adds nothing. Encrypt through the real key prompt writes what `kvf-cli encrypt`
# writes, Decrypt of that result gives the original back, and each opens its folder with the desktop's
# opener.
. "$(dirname "$0")/lib.sh"
: "${KVF_CLI:?}" "${KVF_DRAGSOURCE:?}"

# The program runs from a folder of its own, so the Container folders beside it are this test's.
prog=$SANDBOX/prog
files=$SANDBOX/files
mkdir -p "$prog" "$files" "$SANDBOX/bin"
cp "$KVF" "$prog/kvf"
# The desktop's opener, recorded instead of run.
cat >"$SANDBOX/bin/xdg-open" <<EOF
#!/bin/sh
printf '%s\n' "\$*" >>"$SANDBOX/opened"
EOF
chmod +x "$SANDBOX/bin/xdg-open"
export PATH=$SANDBOX/bin:$PATH

first="$files/c one.txt"
second="$files/a.bin"
third="$files/b-ä.dat"
printf 'the first file, with a name holding a blank\n' >"$first"
head -c 100003 /dev/urandom >"$second"
printf 'third' >"$third"
key='e2e Key 42'

# geometry WINDOW: GX GY GW GH become the window's place on the screen and its size.
geometry() {
    local info
    info=$(xwininfo -id "$1")
    GX=$(sed -n 's/^ *Absolute upper-left X: *//p' <<<"$info")
    GY=$(sed -n 's/^ *Absolute upper-left Y: *//p' <<<"$info")
    GW=$(sed -n 's/^ *Width: *//p' <<<"$info")
    GH=$(sed -n 's/^ *Height: *//p' <<<"$info")
}

start kvf "$prog/kvf"
win=$(find_window "$kvf" . 20) || { show_output; fail "no window of kvf within 20 s"; }
geometry "$win"
drop_x=$((GX + GW / 2))
drop_y=$((GY + GH / 2 + 20))
# An empty spot of the list, just above the status bar: clicking it gives the list the focus.
empty_y=$((GY + GH - 19 - 12))

# To the Files tab: focus the Passwords list, then the next tab three times.
xdotool mousemove --sync "$drop_x" "$empty_y" click 1
sleep 0.3
press "$win" ctrl+Tab ctrl+Tab ctrl+Tab
sleep 0.3

# drag_onto_list ARGS...: a drag source with ARGS drags from its window to the Files list with the mouse;
# DRAG_RESULT becomes the action the source saw.
drag_onto_list() {
    local out
    out=$(mktemp "$SANDBOX/drag.XXXXXX")
    "$KVF_DRAGSOURCE" 40 620 "$@" >"$out" 2>>"$SANDBOX/output.log" &
    local pid=$!
    STARTED_PIDS+=("$pid")
    local source_win
    source_win=$(find_window "$pid" kvf-dragsource 15) || fail "no drag source window"
    for _ in $(seq 50); do grep -q ready "$out" && break; sleep 0.1; done
    geometry "$source_win"
    local from_x=$((GX + GW / 2)) from_y=$((GY + GH / 2))
    xdotool mousemove --sync "$from_x" "$from_y"
    sleep 0.2
    xdotool mousedown 1
    sleep 0.3
    # Steps across the screen, then a few small moves over the list so the drop handshake completes.
    for i in 1 2 3 4 5 6 7 8; do
        xdotool mousemove $((from_x + (drop_x - from_x) * i / 8)) $((from_y + (drop_y - from_y) * i / 8))
        sleep 0.15
    done
    for d in 3 -3 2 -2; do
        xdotool mousemove_relative -- "$d" 0
        sleep 0.2
    done
    xdotool mouseup 1
    wait_exit "$pid" 10
    [ "$EXIT_CODE" = 0 ] || { show_output; fail "the drag source did not end after the drop ($EXIT_CODE)"; }
    DRAG_RESULT=$(sed -n 's/^result //p' "$out")
}

# run_command NAVIGATION MENU_DOWNS: selects a row with the keys NAVIGATION (e.g. "Home Down"), opens the
# list's context menu with the right button on an empty spot (the selection stays) and chooses its item
# number MENU_DOWNS (1 Encrypt, 2 Decrypt, 3 Remove).
run_command() {
    xdotool mousemove --sync "$drop_x" "$empty_y" click 1
    sleep 0.2
    # shellcheck disable=SC2086
    press "$win" $1
    sleep 0.2
    xdotool click 3
    sleep 0.4
    for _ in $(seq "$2"); do xdotool key Down; done
    xdotool key Return
}

# answer_key: types the key into the "Key" prompt (masked; Encrypt asks it twice) and presses OK.
answer_key() {
    local prompt
    prompt=$(find_window "$kvf" '^Key$' 10) || { show_output; fail "no \"Key\" prompt: $(windows_of "$kvf")"; }
    type_into "$prompt" "$key"
    press "$prompt" Return
    wait_gone "$prompt" 5 || fail "the key prompt stayed open"
}

wait_file() {
    for _ in $(seq 200); do
        [ -f "$1" ] && return 0
        sleep 0.1
    done
    fail "no file $1: $(ls -la "$(dirname "$1")" 2>&1)"
}

drag_onto_list --text "just some text"
note "text drag: $DRAG_RESULT"
[ "$DRAG_RESULT" = ignore ] || fail "a text drag was taken ($DRAG_RESULT)"

drag_onto_list --files "$first" "$second" "$third"
note "file drag: $DRAG_RESULT"
[ "$DRAG_RESULT" = copy ] || fail "the file drag ended with '$DRAG_RESULT', expected copy"

# Each row, encrypted, names its file: the rows are the three files in the order of the drag, and the
# text drag before them added no row.
encrypted=$prog/Container/Encrypted
run_command "Home" 1
answer_key
answer_key
wait_file "$encrypted/c one.txt"
printf '%s\n' "$key" | "$KVF_CLI" --key-stdin encrypt "$first" "$SANDBOX/expected"
cmp "$encrypted/c one.txt" "$SANDBOX/expected" || fail "Encrypt wrote other bytes than kvf-cli encrypt"
note "row 1 is \"c one.txt\"; its encryption equals kvf-cli's"
for _ in $(seq 50); do [ -s "$SANDBOX/opened" ] && break; sleep 0.1; done
grep -qx "file://$encrypted" "$SANDBOX/opened" || fail "the Encrypted folder was not opened: $(cat "$SANDBOX/opened" 2>&1)"

run_command "Home Down" 1
answer_key
answer_key
wait_file "$encrypted/a.bin"
run_command "Home Down Down" 1
answer_key
answer_key
wait_file "$encrypted/b-ä.dat"
[ "$(ls "$encrypted" | wc -l)" = 3 ] || fail "Container/Encrypted holds $(ls "$encrypted")"
note "rows 2 and 3 are \"a.bin\" and \"b-ä.dat\""

# The encrypted file dropped back and decrypted gives the original.
drag_onto_list --files "$encrypted/c one.txt"
[ "$DRAG_RESULT" = copy ] || fail "the second file drag ended with '$DRAG_RESULT'"
run_command "End" 2
answer_key
wait_file "$prog/Container/Decrypted/c one.txt"
cmp "$prog/Container/Decrypted/c one.txt" "$first" || fail "Decrypt did not give the original back"
note "decrypting the result gives the original"

press "$win" alt+F4
wait_exit "$kvf" 10
[ "$EXIT_CODE" = 0 ] || { show_output; fail "kvf ended with '$EXIT_CODE'"; }
