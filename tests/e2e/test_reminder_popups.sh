#!/usr/bin/env bash
# Notes dated today slide in after a /r start: one popup per note, stacked in the bottom-right corner of
# the work area above the bottom panel, on top, without taking the focus from the main window; a right
# click closes one at once, and the other closes by itself after its ten seconds.
. "$(dirname "$0")/lib.sh"
: "${KVF_CLI:?}"

today=$(date +%d/%m/%Y)
cat >"$SANDBOX/records.json" <<JSON
{"accounts":[],"bookmarks":[],"notes":[
 {"text":"dentist at nine","date":"$today"},
 {"text":"not today","date":"01/01/2999"},
 {"text":"call the bank","date":"$today"}]}
JSON
vault="$SANDBOX/notes.KVF"
printf 'note key\n' | "$KVF_CLI" --key-stdin import "$SANDBOX/records.json" "$vault" || fail "kvf-cli could not make a vault"

# The work area as the window manager publishes it: x, y, width, height.
read -r wx wy ww wh < <(xprop -root _NET_WORKAREA | sed 's/.*= //; s/,//g' | awk '{print $1, $2, $3, $4}')
note "work area ${ww}x${wh}+${wx}+${wy}"

start kvf "$KVF" /r "$vault"
key_box=$(find_window "$kvf" '^KEY$' 20) || { show_output; fail "no KEY box"; }
type_into "$key_box" "note key"
press "$key_box" Return
main=$(find_window "$kvf" 'Vantrel' 20) || { show_output; fail "no main window after the key"; }

# popups: the ids of the visible popups (named after their date), upper first.
popups() {
    local id
    for id in $(xdotool search --all --onlyvisible --pid "$kvf" --name "^${today}\$" 2>/dev/null); do
        echo "$(xdotool getwindowgeometry "$id" | sed -n 's/.*Position: [0-9]*,\([0-9]*\).*/\1/p') $id"
    done | sort -n | awk '{print $2}'
}
# geometry ID: "x y width height" of the window on the screen.
geometry() {
    xwininfo -id "$1" | awk '/Absolute upper-left X/{x=$NF} /Absolute upper-left Y/{y=$NF} /Width:/{w=$NF}
        /Height:/{h=$NF} END{print x, y, w, h}'
}

# Both slid out (14 steps of 25 ms): 148 x 121, 16 pixels from the right and 2 above the work area's
# bottom, the second 123 pixels higher.
expect_lower="$((wx + ww - 16 - 148)) $((wy + wh - 2 - 121)) 148 121"
expect_upper="$((wx + ww - 16 - 148)) $((wy + wh - 2 - 121 - 123)) 148 121"
ids=()
for _ in $(seq 50); do
    mapfile -t ids < <(popups)
    if [ "${#ids[@]}" -eq 2 ] && [ "$(geometry "${ids[0]}")" = "$expect_upper" ] &&
        [ "$(geometry "${ids[1]}")" = "$expect_lower" ]; then
        break
    fi
    sleep 0.1
done
[ "${#ids[@]}" -eq 2 ] || { show_output; fail "expected 2 popups, found ${#ids[@]}: $(windows_of "$kvf")"; }
upper=${ids[0]} lower=${ids[1]}
[ "$(geometry "$lower")" = "$expect_lower" ] || fail "lower popup at $(geometry "$lower"), expected $expect_lower"
[ "$(geometry "$upper")" = "$expect_upper" ] || fail "upper popup at $(geometry "$upper"), expected $expect_upper"
note "popups at $(geometry "$lower") and $(geometry "$upper")"

for id in "$upper" "$lower"; do
    xprop -id "$id" _NET_WM_STATE | grep -q _NET_WM_STATE_ABOVE || fail "popup $id is not kept on top"
    xprop -id "$id" WM_HINTS | grep -q 'accepts input or input focus: False' || fail "popup $id asks for the focus"
    # A utility window transient for the program: taskbars list no button for it.
    xprop -id "$id" _NET_WM_WINDOW_TYPE | grep -q _NET_WM_WINDOW_TYPE_UTILITY || fail "popup $id is a normal window"
    xprop -id "$id" WM_TRANSIENT_FOR | grep -q 'window id' || fail "popup $id stands alone in the taskbar"
done
active=$(xdotool getactivewindow 2>/dev/null || true)
[ "$active" = "$main" ] || fail "the focus left the main window for $active"

# A right click on the upper one closes it at once and opens nothing; the focus stays.
read -r ux uy _ _ < <(geometry "$upper")
xdotool mousemove $((ux + 74)) $((uy + 60)) click 3
wait_gone "$upper" 5 || fail "a right click does not close the popup"
[ "$(xdotool getactivewindow 2>/dev/null || true)" = "$main" ] || fail "clicking a popup took the focus"
xwininfo -id "$lower" | grep -q IsViewable || fail "the other popup closed too"

# The other one slides back and closes by itself, ten seconds after it slid out.
wait_gone "$lower" 15 || fail "the popup stays after its time-out"
kill -0 "$kvf" || fail "the program ended"
[ -z "$(popups)" ] || fail "popups remain: $(popups)"
