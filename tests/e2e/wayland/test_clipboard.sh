#!/usr/bin/env bash
# The clipboard through wlr data control on sway, as Copy and the expiry use it, while a GTK 3 entry (not
# the program) has the focus: the text is served with the secret hint for clipboard managers, then a
# single blank replaces it.
. "$(dirname "$0")/lib.sh"
: "${KVF_WLCLIP:?}"

clipboard() { wl_run wl-paste --no-newline 2>/dev/null || true; }

wl_gtk_entry GTK "$SANDBOX/gtk.log"
wl_focus "$GTK_CON" || fail "the GTK entry has no focus"
wl_start CLIP "$KVF_WLCLIP" 'sécret€ pass' 3000
for _ in $(seq 50); do
    [ "$(clipboard)" = 'sécret€ pass' ] && break
    sleep 0.1
done
[ "$(clipboard)" = 'sécret€ pass' ] || { show_output; fail "the clipboard holds '$(clipboard)'"; }
types=$(wl_run wl-paste --list-types)
for type in 'text/plain;charset=utf-8' text/plain UTF8_STRING x-kde-passwordManagerHint; do
    grep -qxF "$type" <<<"$types" || fail "$type is not offered: $types"
done
[ "$(wl_run wl-paste --type x-kde-passwordManagerHint)" = secret ] || fail "the hint is not 'secret'"
note "the text is on the clipboard, marked secret"

for _ in $(seq 100); do
    [ "$(clipboard)" = ' ' ] && break
    sleep 0.1
done
[ "$(clipboard)" = ' ' ] || fail "after the expiry the clipboard holds '$(clipboard)'"
wl_run wl-paste --list-types | grep -qx x-kde-passwordManagerHint && fail "the blank is still marked secret"
wl_wait_focused "$GTK_CON" 1 || fail "the GTK entry lost the focus"
note "a blank replaced it while the GTK entry kept the focus"
echo "PASS"
