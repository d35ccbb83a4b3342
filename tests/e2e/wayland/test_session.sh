#!/usr/bin/env bash
# The sway session the Wayland tests stand on: a GTK entry started in it gets the focus and receives
# what wtype types (non-ASCII included), and the seat's clipboard keeps what wl-copy offers.
. "$(dirname "$0")/lib.sh"

wl_gtk_entry GTK "$SANDBOX/gtk.log"
wl_focus "$GTK_CON" || fail "the GTK entry does not get the focus"
wl_type 'Session é€ß' || fail "wtype failed"
wl_wait_file_is "$SANDBOX/gtk.log" 'Session é€ß' || fail "the entry holds '$(cat "$SANDBOX/gtk.log")'"

wl_run wl-copy --type text/plain 'clip text' || fail "wl-copy failed"
for _ in $(seq 50); do
    [ "$(wl_run wl-paste --no-newline 2>/dev/null)" = 'clip text' ] && break
    sleep 0.1
done
[ "$(wl_run wl-paste --no-newline)" = 'clip text' ] || fail "the clipboard holds '$(wl_run wl-paste)'"
wl_run wl-copy --clear
echo "PASS"
