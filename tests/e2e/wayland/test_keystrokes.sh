#!/usr/bin/env bash
# The program's typing on sway (TypeText over the virtual-keyboard protocol) into a GTK 3 entry and a
# Qt line edit, each a native Wayland client: every printable Windows-1252 character arrives exactly,
# "|" is Enter, and Ctrl+V pastes the clipboard.
. "$(dirname "$0")/lib.sh"
: "${KVF_WLTYPE:?}" "${KVF_QT_ENTRY:?}"

# Every printable Windows-1252 character from 32 up but "|" (Enter); 228..255 only where TypeText types
# them as characters (a build that still types them as function, navigation and modifier keys skips them).
last=227
if "$KVF_WLTYPE" --is-character 228 && "$KVF_WLTYPE" --is-character 255; then
    last=255
else
    note "TypeText types 228..255 as keys in this build: the characters are checked up to 227"
fi
bytes=""
for code in $(seq 32 "$last"); do
    case $code in 124 | 127 | 129 | 141 | 143 | 144 | 157) continue ;; esac
    bytes+=$(printf "\\\\%03o" "$code")
done
printf "$bytes" >"$SANDBOX/text.1252"
expected=$(iconv -f WINDOWS-1252 -t UTF-8 <"$SANDBOX/text.1252")
[ "${#expected}" -ge 180 ] || fail "could not build the text (${#expected} characters)"
printf 'ab|cd' >"$SANDBOX/bar.1252"
chmod 644 "$SANDBOX"/*.1252

# check_target NAME PID CON LOG
check_target() {
    local name=$1 con=$3 log=$4
    wl_focus "$con" || fail "$name does not get the focus"
    wl_run "$KVF_WLTYPE" "$SANDBOX/text.1252" >/dev/null || fail "typing into $name failed"
    wl_wait_file_is "$log" "$expected" 20 ||
        fail "$name holds '$(cat "$log")', expected '$expected'"
    note "$name: ${#expected} characters arrived exactly"

    # Enter sends the field's text to LOG.enter and empties it.
    wl_run "$KVF_WLTYPE" "$SANDBOX/bar.1252" >/dev/null || fail "typing ab|cd into $name failed"
    wl_wait_file_is "$log" "cd" 10 || fail "$name holds '$(cat "$log")' after ab|cd"
    [ "$(cat "$log.enter")" = "${expected}ab" ] || fail "$name saw Enter after '$(cat "$log.enter")'"
    note "$name: \"|\" arrived as Enter"

    wl_run wl-copy 'pasted é€' >/dev/null 2>&1 || fail "wl-copy failed"
    wl_run "$KVF_WLTYPE" --paste || fail "Ctrl+V failed"
    wl_wait_file_is "$log" 'cdpasted é€' 10 || fail "Ctrl+V into $name gave '$(cat "$log")'"
    wl_run wl-copy --clear
    note "$name: Ctrl+V pasted the clipboard"
}

wl_gtk_entry GTK "$SANDBOX/gtk.log"
check_target "the GTK entry" "$GTK" "$GTK_CON" "$SANDBOX/gtk.log"
kill "$GTK"

wl_start QT "$KVF_QT_ENTRY" "$SANDBOX/qt.log"
QT_CON=$(wl_find_window "$QT" '^qt-entry-target$' 30) || { show_output; fail "the Qt target did not appear"; }
check_target "the Qt line edit" "$QT" "$QT_CON" "$SANDBOX/qt.log"
echo "PASS"
