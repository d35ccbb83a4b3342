#!/usr/bin/env bash
# Send types a password of every printable Windows-1252 character into another program exactly, into our
# key sink and into a GTK 3 entry, on a US and a German layout, with no modifier key around a character
# but the Shift it needs; "|" arrives as Enter; no key stays down afterwards. Paste delivers the password
# through the clipboard, which the program serves while it waits after Ctrl+V, and leaves a single blank
# there.
. "$(dirname "$0")/lib.sh"
. "$(dirname "$0")/guard_lib.sh"

# Every printable Windows-1252 character from 32 to 255 except "|" (Enter) and "µ" (a vault field cannot
# hold it); the blank in the middle, since fields are trimmed.
bytes=""
for code in $(seq 33 126) 32 128 130 $(seq 131 140) 142 $(seq 145 156) 158 159 $(seq 160 180) $(seq 182 255); do
    [ "$code" = 124 ] && continue
    bytes+=$(printf "\\\\%03o" "$code")
done
password=$(printf "$bytes" | iconv -f WINDOWS-1252 -t UTF-8)
[ "${#password}" -eq 216 ] || fail "could not build the password (${#password} characters)"
json_password=${password//\\/\\\\}
json_password=${json_password//\"/\\\"}
street="Grüße-Straße1"
vault=$SANDBOX/send.KVF
make_vault "$vault" "{\"accounts\":[{\"type\":\"all\",\"username\":\"u\",\"password\":\"$json_password\"},
  {\"type\":\"bar\",\"username\":\"u2\",\"password\":\"ab|cd\"},
  {\"type\":\"street\",\"username\":\"$street\",\"password\":\"p\"}],\"bookmarks\":[],\"notes\":[]}"

restore_layout() { setxkbmap -layout us 2>/dev/null || true; }
trap 'restore_layout; cleanup' EXIT

open_vault kvf "$vault"
# Three seconds are enough to put the focus on the target.
file_command "$MAIN" 3
answer_box "$kvf" "Session Expiration" 30
answer_box "$kvf" "Send Data" 3

NO_AT_BRIDGE=1 start gtk /usr/bin/python3 "$(dirname "$0")/gtk_entry.py" "$SANDBOX/gtk"
GTK=$(find_window "$gtk" '^gtk-entry-target$' 30) || { show_output; fail "the GTK entry did not appear"; }

# send_to_gtk ROW ITEM EXPECTED: Send > ITEM of ROW into an empty GTK entry; it must hold EXPECTED.
send_to_gtk() {
    press "$GTK" ctrl+a BackSpace
    wait_text "$SANDBOX/gtk" "" 10
    account_command "$MAIN" "$1" 2 "$2"
    activate "$GTK"
    wait_text "$SANDBOX/gtk" "$3" 20
    no_keys_held
}

for layout in us de; do
    setxkbmap -layout "$layout" || fail "setxkbmap $layout failed"
    note "Send > Password into the key sink on the $layout layout"
    account_command "$MAIN" 0 2 1
    start_sink sink "$SANDBOX/sent-$layout" "$SANDBOX/events-$layout"
    wait_text "$SANDBOX/sent-$layout" "$password" 20
    kill "$sink" 2>/dev/null || true
    no_keys_held
    only_needed_modifiers "$SANDBOX/events-$layout"

    note "Send > Password into a GTK 3 entry on the $layout layout"
    send_to_gtk 0 1 "$password"
    note "Send > UserName \"$street\" into a GTK 3 entry on the $layout layout"
    send_to_gtk 2 0 "$street"
done
restore_layout

note "a bar is typed as Enter"
account_command "$MAIN" 1 2 1
start_sink sink "$SANDBOX/sent-bar"
wait_text "$SANDBOX/sent-bar" "$(printf 'ab\ncd')" 20
kill "$sink" 2>/dev/null || true
no_keys_held

note "Paste > Password"
account_command "$MAIN" 0 3 1
start_sink sink "$SANDBOX/pasted"
wait_text "$SANDBOX/pasted" "$password" 20
kill "$sink" 2>/dev/null || true
no_keys_held
for _ in $(seq 30); do
    [ "$(xclip -o -selection clipboard 2>/dev/null)" = " " ] && break
    sleep 0.1
done
[ "$(xclip -o -selection clipboard)" = " " ] || fail "after the paste the clipboard holds '$(xclip -o -selection clipboard)'"
note "sent and pasted exactly; the clipboard holds a single blank"
