#!/usr/bin/env bash
# Options > Virtual Keyboard opens the keyboard; a key clicked with the mouse and text typed into its field
# make the key that its File > Save writes the vault with, without a key prompt.
. "$(dirname "$0")/lib.sh"
: "${KVF_CLI:?}"

start kvf "$KVF"
win=$(find_window "$kvf" . 20) || { show_output; fail "no main window of kvf"; }

# Options > Virtual Keyboard: the third item of the second menu.
open_menu "$win" 1 2
kb=$(find_window "$kvf" '^Virtual Keyboard$' 10) || fail "no Virtual Keyboard window; shown: $(windows_of "$kvf")"
read -r width height < <(xwininfo -id "$kb" | awk '/Width:/ {w=$2} /Height:/ {h=$2} END {print w, h}')
[ "$width" = 431 ] || fail "the keyboard is $width wide, expected 431"
menu=$((height - 218))
[ "$menu" -gt 0 ] || fail "the keyboard's client area is shorter than 218 ($height with its menu bar)"
[[ "$(xprop -id "$kb" _NET_WM_STATE)" == *_NET_WM_STATE_ABOVE* ]] || fail "the keyboard does not stay on top"

# The first key, Q, types q; then the field takes typed text.
activate "$kb"
xdotool mousemove --window "$kb" 10 $((menu + 24)) click 1
xdotool mousemove --window "$kb" 200 $((menu + 194)) click 1
xdotool type --delay 20 "e2e key"

# The keyboard's File > Save.
xdotool mousemove --window "$kb" 15 $((menu / 2)) click 1
sleep 0.5
xdotool key Right
sleep 0.2
xdotool key Left
sleep 0.2
xdotool key Down Return
dialog=""
for _ in $(seq 100); do
    for w in $(xdotool search --all --onlyvisible --pid "$kvf" --name . 2>/dev/null); do
        [ "$w" = "$win" ] || [ "$w" = "$kb" ] || dialog=$w
    done
    [ -n "$dialog" ] && break
    sleep 0.1
done
[ -n "$dialog" ] || fail "File > Save of the keyboard shows no dialog"
[ "$(window_name "$dialog")" != KEY ] || fail "Save asked for the key although the keyboard is open"
note "save dialog: \"$(window_name "$dialog")\""
activate "$dialog"
xdotool type --delay 10 "$SANDBOX/kbvault"
xdotool key Return
for _ in $(seq 50); do [ -f "$SANDBOX/kbvault.KVF" ] && break; sleep 0.1; done
[ -f "$SANDBOX/kbvault.KVF" ] || fail "no vault was written"
printf 'qe2e key\n' | "$KVF_CLI" --key-stdin export "$SANDBOX/kbvault.KVF" >/dev/null ||
    fail "kvf-cli does not open the vault with the key typed on the keyboard"
status=0
printf 'e2e key\n' | "$KVF_CLI" --key-stdin export "$SANDBOX/kbvault.KVF" >/dev/null 2>&1 || status=$?
[ "$status" = 3 ] || fail "the vault also opens without the clicked key (status $status)"
note "the keyboard's File > Save wrote a vault under the key typed on it"
