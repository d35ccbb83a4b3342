#!/usr/bin/env bash
# No secret outlives its use in the program's memory: after a /r load, a Copy of "User / Pass" whose
# session expired, a Send of the password and Lock App, a core dump of the running program holds the vault
# key nowhere (Windows-1252/UTF-8 or UTF-16), and the password only where the loaded record itself lives:
# as often as the control, the account's type, which is meant to be there (the list's row). The program also refuses to be dumped by the user's other
# processes: gcore reads it only with the rights of root; without them the test is skipped.
. "$(dirname "$0")/lib.sh"
. "$(dirname "$0")/guard_lib.sh"

command -v gcore >/dev/null || { echo "SKIP: gcore (package gdb) is not installed"; exit 77; }

KEY="Vk-key-4d7Qz81"
SENT="Pw-sent-9x2Lm63"
CONTROL="Type-shown-5hK2w"
vault=$SANDBOX/memory.KVF
make_vault "$vault" "{\"accounts\":[{\"type\":\"$CONTROL\",\"username\":\"ann\",\"password\":\"$SENT\"}],\"bookmarks\":[],\"notes\":[]}"
open_vault kvf "$vault"

[ "$(sed -n 's/^Uid:\t\([0-9]*\).*/\1/p' "/proc/$kvf/status")" = "$(id -u)" ] || fail "kvf runs as another user"

note "Set Intervals: session 1 s, send 1 s"
file_command "$MAIN" 3
answer_box "$kvf" "Session Expiration" 1
answer_box "$kvf" "Send Data" 1

note "Copy > User / Pass, until the session blanks the clipboard"
account_command "$MAIN" 0 1 2
blanked=""
for _ in $(seq 100); do
    [ "$(xclip -o -selection clipboard 2>/dev/null)" = " " ] && { blanked=1; break; }
    sleep 0.1
done
[ -n "$blanked" ] || fail "the session did not blank the clipboard within 10 s"

note "Send > Password into a keystroke sink"
account_command "$MAIN" 0 2 1
start_sink sink "$SANDBOX/sent"
wait_text "$SANDBOX/sent" "$SENT"
kill "$sink" 2>/dev/null || true

note "Lock App"
file_command "$MAIN" 2
answer_box "$kvf" "Lock App" "Secret"
wait_gone "$MAIN" || fail "the locked window stays on screen"

note "dump the running program"
if ! gcore -o "$SANDBOX/core" "$kvf" >"$SANDBOX/gcore.log" 2>&1 || [ ! -s "$SANDBOX/core.$kvf" ]; then
    cat "$SANDBOX/gcore.log" >&2
    echo "SKIP: gcore cannot read the program (it is not dumpable; run as root with ptrace rights)"
    exit 77
fi

counts=$(/usr/bin/python3 - "$SANDBOX/core.$kvf" "$KEY" "$SENT" "$CONTROL" <<'PY'
import sys
core = open(sys.argv[1], "rb").read()
for text in sys.argv[2:]:
    forms = {"cp1252": text.encode("cp1252"), "utf8": text.encode("utf-8"), "utf16": text.encode("utf-16-le")}
    print(text, " ".join(f"{name}={core.count(b)}" for name, b in forms.items()))
PY
)
echo "$counts"
# found TEXT FORM: how often the dump holds TEXT in FORM (cp1252, utf8, utf16, all).
found() {
    awk -v t="$1" -v f="$2" '$1 == t { n = 0; for (i = 2; i <= NF; i++) { split($i, p, "="); if (f == "all" || p[1] == f) n += p[2] } print n }' <<<"$counts"
}
control=$(found "$CONTROL" all)
[ "$control" -gt 0 ] || fail "the control record is not in the dump: the search finds nothing"
[ "$(found "$KEY" all)" = 0 ] || fail "the vault key is in the dump"
[ "$(found "$SENT" cp1252)" = 0 ] && [ "$(found "$SENT" utf8)" = 0 ] ||
    fail "the sent and copied password is in the dump outside the list"
[ "$(found "$SENT" all)" -le "$control" ] || fail "the password is in the dump more often than its record"
note "the key is not in the dump; the password only as often as the loaded record ($control)"
