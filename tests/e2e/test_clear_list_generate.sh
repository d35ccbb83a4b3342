#!/usr/bin/env bash
# Options > Clear list asks first: Enter (Cancel is the default) keeps the accounts, Remove empties the list,
# and an empty list asks nothing. Generate in Account > Add's password prompt fills in 20 characters that
# the vault stores and Send types as themselves; kvf-cli generate gives the asked length, and what it gives
# goes through a vault unchanged.
. "$(dirname "$0")/lib.sh"
. "$(dirname "$0")/guard_lib.sh"

vault=$SANDBOX/clear.KVF
make_vault "$vault" '{"accounts":[{"type":"a","username":"u1","password":"p1"},{"type":"b","username":"u2","password":"p2"}],"bookmarks":[],"notes":[]}'
open_vault kvf "$vault"

clear_question() { find_window "$kvf" '^Clear list$' "$1"; }

open_menu "$MAIN" 1 1
question=$(clear_question 10) || fail "Clear list asked nothing; shown: $(windows_of "$kvf")"
press "$question" Return
wait_gone "$question" || fail "the question stays after Enter"
account_command "$MAIN" 1 1 0
[ "$(xclip -o -selection clipboard)" = u2 ] || fail "Enter removed the accounts"
note "Enter keeps the accounts"

open_menu "$MAIN" 1 1
question=$(clear_question 10) || fail "Clear list asked nothing the second time"
press "$question" alt+r
wait_gone "$question" || fail "the question stays after Remove"
open_menu "$MAIN" 1 1
if clear_question 2 >/dev/null; then fail "Clear list asked about an empty list"; fi
note "Remove emptied the list; an empty list asks nothing"

# Account > Add with a generated password.
activate "$MAIN"
xdotool mousemove --window "$MAIN" 150 120 click 3
sleep 0.3
xdotool key Down Right Return
answer_prompt "$kvf" "Gen" '^Account Type$'
answer_prompt "$kvf" "me" '^UserName$'
box=$(find_window "$kvf" '^Password$' 10) || fail "no Password prompt"
press "$box" alt+g
sleep 0.2
press "$box" Return
wait_gone "$box" || fail "the Password prompt stays after Return"
account_command "$MAIN" 0 1 1
password=$(xclip -o -selection clipboard)
[ "${#password}" -eq 20 ] || fail "Generate gave '$password' (${#password} characters), expected 20"
LC_ALL=C grep -qx '[!-{}~]*' <<<"$password" || fail "Generate gave a character outside the alphabet: '$password'"
note "Generate gave 20 storable characters"

# kvf-cli generate: the asked length, and the password survives a vault unchanged.
for length in 1 20 77; do
    generated=$("$KVF_CLI" generate "$length") || fail "kvf-cli generate $length failed"
    [ "${#generated}" -eq "$length" ] || fail "kvf-cli generate $length gave ${#generated} characters"
done
generated=$("$KVF_CLI" generate 64)
GENERATED=$generated /usr/bin/python3 -c 'import json, os
print(json.dumps({"accounts": [{"type": "t", "username": "u", "password": os.environ["GENERATED"]}],
                  "bookmarks": [], "notes": []}))' >"$SANDBOX/generated.json"
printf '%s\n' "$KEY" | "$KVF_CLI" --key-stdin import "$SANDBOX/generated.json" "$SANDBOX/generated.KVF" ||
    fail "the generated password was not stored"
back=$(printf '%s\n' "$KEY" | "$KVF_CLI" --key-stdin export "$SANDBOX/generated.KVF" |
    /usr/bin/python3 -c 'import json, sys; print(json.load(sys.stdin)["accounts"][0]["password"])')
[ "$back" = "$generated" ] || fail "the vault gave back '$back' for '$generated'"
note "kvf-cli generate: the asked lengths, stored and read back unchanged"
