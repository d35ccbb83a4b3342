#!/usr/bin/env bash
# Send types a password into another program exactly, on a US and a German layout; "|" arrives as Enter;
# no key stays down afterwards. Paste delivers the password through the clipboard, which the program
# serves while it waits after Ctrl+V, and leaves a single blank there.
. "$(dirname "$0")/lib.sh"
. "$(dirname "$0")/guard_lib.sh"

# Every printable Windows-1252 character from 32 to 227 except "|" (Enter) and "µ" (a vault field cannot
# hold it); the blank in the middle, since fields are trimmed.
bytes=""
for code in $(seq 33 126) 32 128 130 $(seq 131 140) 142 $(seq 145 156) 158 159 $(seq 160 180) $(seq 182 227); do
    [ "$code" = 124 ] && continue
    bytes+=$(printf "\\\\%03o" "$code")
done
password=$(printf "$bytes" | iconv -f WINDOWS-1252 -t UTF-8)
[ "${#password}" -ge 180 ] || fail "could not build the password (${#password} characters)"
json_password=${password//\\/\\\\}
json_password=${json_password//\"/\\\"}
vault=$SANDBOX/send.KVF
make_vault "$vault" "{\"accounts\":[{\"type\":\"all\",\"username\":\"u\",\"password\":\"$json_password\"},
  {\"type\":\"bar\",\"username\":\"u2\",\"password\":\"ab|cd\"}],\"bookmarks\":[],\"notes\":[]}"

restore_layout() { setxkbmap -layout us 2>/dev/null || true; }
trap 'restore_layout; cleanup' EXIT

open_vault kvf "$vault"

for layout in us de; do
    setxkbmap -layout "$layout" || fail "setxkbmap $layout failed"
    note "Send > Password on the $layout layout"
    account_command "$MAIN" 0 2 1
    start_sink sink "$SANDBOX/sent-$layout"
    wait_text "$SANDBOX/sent-$layout" "$password" 20
    kill "$sink" 2>/dev/null || true
    no_keys_held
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
