# Helpers of the credential tests: a vault with accounts, the main window of a /r start, the context
# menu of the Passwords list, the File menu, the keystroke sink and the tray icon.
: "${KVF_CLI:?}" "${KVF_KEYSINK:?}"

KEY="e2e key"
# The Passwords list: the middle of its first row and the row height, in window coordinates.
ROW0_Y=67
ROW_H=13

# make_vault PATH JSON: a vault with the records of JSON, under $KEY.
make_vault() {
    printf '%s\n' "$2" >"$SANDBOX/records.json"
    printf '%s\n' "$KEY" | "$KVF_CLI" --key-stdin import "$SANDBOX/records.json" "$1" >/dev/null ||
        fail "kvf-cli could not make a vault"
}

# open_vault VAR PATH: starts kvf /r PATH, answers the key box; VAR receives the pid, MAIN the window.
open_vault() {
    local var=$1 path=$2 box pid
    start "$var" "$KVF" /r "$path"
    pid=${!var}
    box=$(find_window "$pid" '^KEY$' 30) || { show_output; fail "no KEY box; the copy shows: $(windows_of "$pid")"; }
    type_into "$box" "$KEY"
    press "$box" Return
    wait_gone "$box" || fail "the KEY box stays after Return"
    MAIN=$(find_window "$pid" 'Vantrel' 20) || { show_output; fail "no main window after the key"; }
}

# click_row WINDOW ROW: selects a row of the Passwords list (rows are counted from 0).
click_row() {
    activate "$1"
    xdotool mousemove --window "$1" 60 $((ROW0_Y + $2 * ROW_H)) click 1
    sleep 0.2
}

# account_command WINDOW ROW GROUP ITEM: chooses GROUP > ITEM of the Passwords list's context menu on ROW;
# GROUP is 1 Copy, 2 Send, 3 Paste (after Account); ITEM counts the group's entries from 0.
account_command() {
    local win=$1 row=$2 group=$3 item=$4
    click_row "$win" "$row"
    xdotool mousemove --window "$win" 60 $((ROW0_Y + row * ROW_H)) click 3
    sleep 0.4
    local keys=() i
    for ((i = 0; i <= group; i++)); do keys+=(Down); done
    keys+=(Right)
    for ((i = 0; i < item; i++)); do keys+=(Down); done
    xdotool key --delay 80 "${keys[@]}" Return
    sleep 0.2
}

# file_command WINDOW ITEM: chooses an item of the File menu (0 Load, 1 Save, 2 Lock App, 3 Set Intervals).
file_command() {
    open_menu "$1" 0 "$2"
    sleep 0.2
}

# answer_box PID CAPTION TEXT: types TEXT (replacing the default) into the prompt captioned CAPTION.
answer_box() {
    local box
    box=$(find_window "$1" "^$2\$" 10) || fail "no box \"$2\"; the program shows: $(windows_of "$1")"
    activate "$box"
    xdotool key ctrl+a BackSpace
    [ -z "$3" ] || xdotool type --delay 20 "$3"
    xdotool key Return
    wait_gone "$box" || fail "the box \"$2\" stays after Return"
}

# start_sink VAR OUTFILE [EVENTS]: a keystroke sink with the focus; VAR receives its pid. EVENTS receives
# its log of key events.
start_sink() {
    local var=$1 out=$2 events=${3:-} pid
    : >"$SANDBOX/sink-ready"
    if [ -n "$events" ]; then
        KVF_KEYSINK_EVENTS=$events "$KVF_KEYSINK" "$out" 40 >"$SANDBOX/sink-ready" 2>>"$SANDBOX/output.log" &
    else
        "$KVF_KEYSINK" "$out" 40 >"$SANDBOX/sink-ready" 2>>"$SANDBOX/output.log" &
    fi
    pid=$!
    STARTED_PIDS+=("$pid")
    printf -v "$var" '%s' "$pid"
    for _ in $(seq 100); do
        grep -q ready "$SANDBOX/sink-ready" && return 0
        sleep 0.1
    done
    fail "the keystroke sink got no focus"
}

# wait_text FILE EXPECTED [SECONDS]: waits until FILE holds EXPECTED; fails showing what it holds.
wait_text() {
    local seconds=${3:-15}
    for _ in $(seq $((seconds * 10))); do
        [ "$(cat "$1")" = "$2" ] && return 0
        sleep 0.1
    done
    fail "received $(od -c "$1" | head -20)
expected $(printf '%s' "$2" | od -c | head -20)"
}

# only_needed_modifiers EVENTS: fails when the sink's event log (start_sink) shows a modifier key other
# than Shift or AltGr, one held around anything but exactly one character, or a character that arrived
# with Ctrl, Alt or Super, or with Shift or AltGr that was not pressed for it alone.
only_needed_modifiers() {
    local problem
    problem=$(awk '
        function bit(state, value) { return int(state / value) % 2 }
        $3 == "mod" {
            if ($2 != "Shift_L" && $2 != "Shift_R" && $2 != "ISO_Level3_Shift") { print NR ": " $0; done = 1; exit }
            if ($1 == "+") {
                if (held != "") { print NR ": " $2 " pressed while " held " is down"; done = 1; exit }
                held = $2; chars = 0
            } else {
                if (held != $2 || chars != 1) { print NR ": " $2 " held around " chars " characters"; done = 1; exit }
                held = ""
            }
            next
        }
        $1 == "+" {
            state = $NF
            if (bit(state, 4) || bit(state, 8) || bit(state, 64)) { print NR ": " $0 " (Ctrl, Alt or Super)"; done = 1; exit }
            if (held == "" && (bit(state, 1) || bit(state, 128))) { print NR ": " $0 " (a modifier left down)"; done = 1; exit }
            ++chars
        }
        END { if (held != "" && !done) print "the log ends with " held " down" }' "$1")
    [ -z "$problem" ] || fail "modifier events between characters: $problem"
    [ -s "$1" ] || fail "the key sink logged no key events"
}

# no_keys_held: fails when the X server holds any key down.
no_keys_held() {
    local held
    held=$("$KVF_KEYSINK" --held)
    [ -z "$held" ] || fail "keys still held down: $held"
}

# tray_icon PID: the window of the program's icon in the notification area (a small window of its own,
# embedded in the panel).
tray_icon() {
    local w width height
    for _ in $(seq 100); do
        for w in $(xdotool search --all --onlyvisible --pid "$1" 2>/dev/null); do
            width=$(xwininfo -id "$w" 2>/dev/null | sed -n 's/^ *Width: //p')
            height=$(xwininfo -id "$w" 2>/dev/null | sed -n 's/^ *Height: //p')
            if [ "${width:-999}" -le 64 ] && [ "${height:-999}" -le 64 ]; then
                echo "$w"
                return 0
            fi
        done
        sleep 0.1
    done
    return 1
}

# wait_viewable WINDOW: waits up to 15 s for the window to be on screen.
wait_viewable() {
    for _ in $(seq 150); do
        xwininfo -id "$1" 2>/dev/null | grep -q IsViewable && return 0
        sleep 0.1
    done
    return 1
}
