#!/usr/bin/env bash
# The tray on sway: waybar hosts StatusNotifierItems (and is the watcher). Lock App hides the program with
# its icon in the tray; one activation of the icon (a StatusNotifierItem has no double click) asks for the
# code, and the code brings the window back.
. "$(dirname "$0")/lib.sh"
: "${KVF:?}" "${KVF_WLTYPE:?}"

wl_dbus_session
mkdir -p "$SANDBOX/config/waybar"
printf '%s\n' '{"layer": "top", "position": "bottom", "height": 24, "modules-right": ["tray"]}' \
    >"$SANDBOX/config/waybar/config"
chown -R "$WL_USER:" "$SANDBOX/config" 2>/dev/null || true
wl_start BAR waybar

bus() { wl_run dbus-send --session --print-reply "$@" 2>/dev/null; }
# items: the StatusNotifierItems the watcher knows, one a line.
items() {
    bus --dest=org.kde.StatusNotifierWatcher /StatusNotifierWatcher org.freedesktop.DBus.Properties.Get \
        string:org.kde.StatusNotifierWatcher string:RegisteredStatusNotifierItems |
        sed -n 's/^ *string "\(.*\)"$/\1/p'
}
for _ in $(seq 100); do
    bus --dest=org.kde.StatusNotifierWatcher /StatusNotifierWatcher org.freedesktop.DBus.Peer.Ping >/dev/null && break
    sleep 0.1
done
[ -n "$(bus --dest=org.kde.StatusNotifierWatcher /StatusNotifierWatcher org.freedesktop.DBus.Peer.Ping)" ] ||
    { show_output; fail "waybar offers no StatusNotifierWatcher"; }

wl_start KVF_PID "$KVF"
MAIN=$(wl_find_window "$KVF_PID" 'Vantrel' 30) || { show_output; fail "no main window"; }
wl_focus "$MAIN" || fail "the main window has no focus"
[ -z "$(items)" ] || fail "an icon is in the tray before Lock App: $(items)"

note "File > Lock App"
wl_run "$KVF_WLTYPE" --keys 18 # Alt: the menu bar
sleep 0.5
wl_run "$KVF_WLTYPE" --keys 40 40 40 13 # File > Load, Save, Lock App
box=$(wl_find_window "$KVF_PID" '^Lock App$' 15) || { show_output; fail "no Lock App box"; }
wl_focus "$box" || fail "the Lock App box has no focus"
wl_type 'Secret' -k Return
wl_wait_gone "$MAIN" 15 || fail "the main window stays after Lock App"
item=""
for _ in $(seq 100); do
    item=$(items | head -1)
    [ -n "$item" ] && break
    sleep 0.1
done
[ -n "$item" ] || { show_output; fail "no icon in the tray after Lock App"; }
note "the window is hidden, the icon is in the tray ($item)"

service=${item%%/*}
path=/${item#*/}
[ "$path" = "/$item" ] && path=/StatusNotifierItem
# As a host sends it: a method call (dbus-send sends a signal unless told), answered before the program asks
# for the code; hosts that wait for the answer take a late one for a failed activation.
wl_run dbus-send --session --type=method_call --print-reply --reply-timeout=10000 --dest="$service" "$path" \
    org.kde.StatusNotifierItem.Activate int32:0 int32:0 >/dev/null ||
    { show_output; fail "Activate got no answer from the icon"; }
box=$(wl_find_window "$KVF_PID" '^App is Locked$' 15) || { show_output; fail "no App is Locked box after one activation"; }
wl_focus "$box" || fail "the App is Locked box has no focus"
wl_type 'sECRET' -k Return
MAIN=$(wl_find_window "$KVF_PID" 'Vantrel' 15) || { show_output; fail "the right code did not bring the window back"; }
note "one activation and the code brought the window back"
echo "PASS"
