#!/usr/bin/env bash
# Copy marks the password as secret on the clipboard and a 2-second session blanks it; Lock App hides the
# program in the notification area until the code (in other letter case) is typed after a double click on
# the icon; minimising moves the window into the tray and a double click (or a single one) brings it back;
# Exit in the icon's menu ends the program.
. "$(dirname "$0")/lib.sh"
. "$(dirname "$0")/guard_lib.sh"

vault=$SANDBOX/copy.KVF
make_vault "$vault" '{"accounts":[{"type":"mail","username":"ann","password":"pw1"}],"bookmarks":[],"notes":[]}'
open_vault kvf "$vault"

note "Set Intervals: a session of 2 seconds"
file_command "$MAIN" 3
answer_box "$kvf" "Session Expiration" 2
answer_box "$kvf" "Send Data" 5

note "Copy > Password"
account_command "$MAIN" 0 1 1
[ "$(xclip -o -selection clipboard)" = pw1 ] || fail "the clipboard holds '$(xclip -o -selection clipboard)'"
xclip -o -selection clipboard -t TARGETS | grep -qx x-kde-passwordManagerHint ||
    fail "no secret mark among the clipboard's targets: $(xclip -o -selection clipboard -t TARGETS | tr '\n' ' ')"
[ "$(xclip -o -selection clipboard -t x-kde-passwordManagerHint)" = secret ] || fail "the mark is not 'secret'"
blanked=""
for _ in $(seq 60); do
    if [ "$(xclip -o -selection clipboard)" = " " ]; then
        blanked=1
        break
    fi
    sleep 0.1
done
[ -n "$blanked" ] || fail "the session did not blank the clipboard within 6 s"

note "Lock App"
file_command "$MAIN" 2
answer_box "$kvf" "Lock App" "Secret"
wait_gone "$MAIN" || fail "the locked window stays on screen"
icon=$(tray_icon "$kvf") || fail "no icon in the notification area"
sleep 0.5
xdotool mousemove --window "$icon" 8 8 click --repeat 2 --delay 100 1
answer_box "$kvf" "App is Locked" "sECRET"
wait_viewable "$MAIN" || fail "the right code did not bring the window back"

note "minimise into the tray, double click back"
xdotool windowminimize "$MAIN"
wait_gone "$MAIN" || fail "minimising left the window on screen"
icon=$(tray_icon "$kvf") || fail "no icon in the notification area after minimising"
sleep 0.5
xdotool mousemove --window "$icon" 8 8 click --repeat 2 --delay 100 1
wait_viewable "$MAIN" || fail "a double click on the icon did not bring the minimised window back"

note "minimise into the tray, a single click back"
xdotool windowminimize "$MAIN"
wait_gone "$MAIN" || fail "minimising left the window on screen"
icon=$(tray_icon "$kvf") || fail "no icon in the notification area after minimising"
sleep 0.5
xdotool mousemove --window "$icon" 8 8 click 1
wait_viewable "$MAIN" || fail "a single click on the icon did not bring the minimised window back"

note "tray Exit"
xdotool windowminimize "$MAIN"
wait_gone "$MAIN" || fail "minimising left the window on screen"
icon=$(tray_icon "$kvf") || fail "no icon in the notification area after minimising"
sleep 0.5
menu=""
for attempt in $(seq 100); do
    # The icon may still be docking: press again while no menu is open.
    [ $((attempt % 20)) = 1 ] && xdotool mousemove --window "$icon" 8 8 click 3
    for w in $(xdotool search --all --onlyvisible --pid "$kvf" 2>/dev/null); do
        [ "$(xwininfo -id "$w" | sed -n 's/^ *Width: //p')" -gt 64 ] && menu=$w
    done
    [ -n "$menu" ] && break
    sleep 0.1
done
[ -n "$menu" ] || fail "a right click on the icon opened no menu"
# Show, then Exit: the lower of the two items.
menu_height=$(xwininfo -id "$menu" | sed -n 's/^ *Height: //p')
xdotool mousemove --window "$menu" 30 $((menu_height * 3 / 4))
sleep 0.3
xdotool click 1
wait_exit "$kvf" 15
[ "$EXIT_CODE" = 0 ] || { show_output; fail "Exit in the tray menu: kvf ended with '$EXIT_CODE'"; }
note "locked, unlocked and ended from the tray"
