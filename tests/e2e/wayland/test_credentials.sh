#!/usr/bin/env bash
# Copy, Send and Paste of the program on sway (QT_QPA_PLATFORM=wayland), into a GTK 3 entry and a Qt line
# edit: Send types every printable Windows-1252 character exactly and "|" as Enter; Paste delivers the
# field and leaves a blank on the clipboard; Copy marks the clipboard secret for clipboard managers and
# blanks it after the session interval while the GTK window has the focus.
. "$(dirname "$0")/lib.sh"
: "${KVF:?}" "${KVF_CLI:?}" "${KVF_WLTYPE:?}" "${KVF_QT_ENTRY:?}"

# Every printable Windows-1252 character from 32 up but "|" (Enter), 127 and "µ" (a vault field cannot
# hold it), the blank in the middle since fields are trimmed; 228..255 only where TypeText types them as
# characters (until then they are function, navigation and modifier keys).
last=227
if "$KVF_WLTYPE" --is-character 228 && "$KVF_WLTYPE" --is-character 255; then
    last=255
else
    note "TypeText types 228..255 as keys in this build: Send is checked up to 227"
fi
bytes=""
for code in $(seq 33 "$last"); do
    case $code in 124 | 127 | 129 | 141 | 143 | 144 | 157 | 181) continue ;; esac
    bytes+=$(printf "\\\\%03o" "$code")
    [ "$code" = 100 ] && bytes+=' '
done
password=$(printf "$bytes" | iconv -f WINDOWS-1252 -t UTF-8)
json_password=${password//\\/\\\\}
json_password=${json_password//\"/\\\"}
printf '%s\n' "{\"accounts\":[{\"type\":\"all\",\"username\":\"u\",\"password\":\"$json_password\"},
  {\"type\":\"bar\",\"username\":\"u2\",\"password\":\"ab|cd\"}],\"bookmarks\":[],\"notes\":[]}" >"$SANDBOX/records.json"
printf 'e2e key\n' | "$KVF_CLI" --key-stdin import "$SANDBOX/records.json" "$SANDBOX/cred.KVF" >/dev/null ||
    fail "kvf-cli could not make a vault"
chown -R "$WL_USER:" "$SANDBOX" 2>/dev/null || true

# clipboard: what the seat's clipboard holds now.
clipboard() { wl_run wl-paste --no-newline 2>/dev/null || true; }
wait_clipboard() {
    local text=$1 seconds=${2:-10}
    for _ in $(seq $((seconds * 10))); do
        [ "$(clipboard)" = "$text" ] && return 0
        sleep 0.1
    done
    return 1
}

wl_start KVF_PID "$KVF" /r "$SANDBOX/cred.KVF"
box=$(wl_find_window "$KVF_PID" '^KEY$' 30) || { show_output; fail "no KEY box"; }
wl_focus "$box" || fail "the KEY box has no focus"
wl_type 'e2e key' -k Return
MAIN=$(wl_find_window "$KVF_PID" 'Vantrel' 20) || { show_output; fail "no main window after the key"; }
wl_focus "$MAIN" || fail "the main window has no focus"
wl_run "$KVF_WLTYPE" --keys 9 # Tab: from the tab bar into the Passwords list

# account_command ROW GROUP ITEM: GROUP > ITEM of the Passwords list's context menu on ROW, by keys only
# (the headless seat has no pointer), typed by kvf_wltype by virtual-key number. GROUP 1 Copy, 2 Send,
# 3 Paste; ITEM 0 user name, 1 password. End then Home: a row becomes selected only when the current row
# changes.
account_command() {
    local row=$1 group=$2 item=$3 i keys=(35 36)
    wl_focus "$MAIN" || fail "the main window has no focus"
    for ((i = 0; i < row; i++)); do keys+=(40); done
    wl_run "$KVF_WLTYPE" --keys "${keys[@]}" 93 # Menu
    sleep 0.5
    keys=()
    for ((i = 0; i <= group; i++)); do keys+=(40); done
    wl_run "$KVF_WLTYPE" --keys "${keys[@]}" 39 # Right: the submenu
    sleep 0.3
    keys=()
    for ((i = 0; i < item; i++)); do keys+=(40); done
    wl_run "$KVF_WLTYPE" --keys "${keys[@]}" 13
}

wl_gtk_entry GTK "$SANDBOX/gtk.log"

note "Send > Password into the GTK entry"
account_command 0 2 1
wl_focus "$GTK_CON" || fail "the GTK entry has no focus"
wl_wait_file_is "$SANDBOX/gtk.log" "$password" 30 ||
    { show_output; fail "the GTK entry holds '$(cat "$SANDBOX/gtk.log")', expected '$password'"; }

note "a bar is typed as Enter"
account_command 1 2 1
wl_focus "$GTK_CON" || fail "the GTK entry has no focus"
wl_wait_file_is "$SANDBOX/gtk.log" "cd" 30 || fail "after ab|cd the GTK entry holds '$(cat "$SANDBOX/gtk.log")'"
[ "$(tail -1 "$SANDBOX/gtk.log.enter")" = "${password}ab" ] || fail "Enter came after '$(tail -1 "$SANDBOX/gtk.log.enter")'"

note "Paste > Password into the GTK entry; a blank on the clipboard afterwards"
account_command 0 3 1
wl_focus "$GTK_CON" || fail "the GTK entry has no focus"
wl_wait_file_is "$SANDBOX/gtk.log" "cd$password" 30 ||
    fail "after the paste the GTK entry holds '$(cat "$SANDBOX/gtk.log")'"
wait_clipboard " " 10 || fail "after the paste the clipboard holds '$(clipboard)'"

note "Copy > Password: marked secret, blanked after the interval while the GTK entry has the focus"
account_command 0 1 1
wait_clipboard "$password" 10 || fail "Copy left '$(clipboard)' on the clipboard"
wl_run wl-paste --list-types | grep -qx 'x-kde-passwordManagerHint' || fail "no secret hint: $(wl_run wl-paste --list-types)"
[ "$(wl_run wl-paste --type x-kde-passwordManagerHint)" = secret ] || fail "the hint is not 'secret'"
wl_focus "$GTK_CON" || fail "the GTK entry has no focus"
wait_clipboard " " 45 || fail "after the session interval the clipboard holds '$(clipboard)'"
wl_wait_focused "$GTK_CON" 1 || fail "the GTK entry lost the focus"

note "Send > Password into a Qt line edit"
wl_start QT "$KVF_QT_ENTRY" "$SANDBOX/qt.log"
QT_CON=$(wl_find_window "$QT" '^qt-entry-target$' 30) || { show_output; fail "the Qt target did not appear"; }
account_command 0 2 1
wl_focus "$QT_CON" || fail "the Qt line edit has no focus"
wl_wait_file_is "$SANDBOX/qt.log" "$password" 30 ||
    fail "the Qt line edit holds '$(cat "$SANDBOX/qt.log")', expected '$password'"
echo "PASS"
