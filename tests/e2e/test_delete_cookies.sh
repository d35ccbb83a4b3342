#!/usr/bin/env bash
# Options > Delete Cookies/Cache, chosen through the menu of the running program on a fake home: it asks
# first (Enter cancels), then on Delete the cookie stores and the flat cache files go, everything else
# stays byte for byte.
. "$(dirname "$0")/lib.sh"

export XDG_CONFIG_HOME=$HOME/.config XDG_CACHE_HOME=$HOME/.cache
outside=$SANDBOX/outside
put() { mkdir -p "$(dirname "$1")" && printf '%s' "${2:-$1}" >"$1"; }

ff=$HOME/.mozilla/firefox
put "$ff/profiles.ini" $'[Profile0]\nName=default\nIsRelative=1\nPath=q1w2.default-release\nDefault=1\n'
ffcache=$XDG_CACHE_HOME/mozilla/firefox/q1w2.default-release/cache2
chrome=$XDG_CONFIG_HOME/google-chrome/Default
chromecache=$XDG_CACHE_HOME/google-chrome/Default/Cache/Cache_Data
gone=("$ff/q1w2.default-release/cookies.sqlite" "$ff/q1w2.default-release/cookies.sqlite-wal"
    "$ffcache/entries/4F1A" "$ffcache/entries/.hidden" "$chrome/Cookies" "$chrome/Network/Cookies"
    "$chromecache/f_000001" "$chromecache/index")
kept=("$ff/q1w2.default-release/logins.json" "$ff/q1w2.default-release/key4.db"
    "$ff/q1w2.default-release/places.sqlite" "$ffcache/index" "$ffcache/entries/sub/inner"
    "$chrome/History" "$chrome/Login Data" "$chrome/Bookmarks" "$outside/target")
for file in "${gone[@]}" "${kept[@]}"; do
    put "$file"
done
ln -s "$outside/target" "$ffcache/entries/link"
gone+=("$ffcache/entries/link")
(cd "$SANDBOX" && find . -type f ! -name '*.sums' -print0 | sort -z | xargs -0 sha256sum) >"$SANDBOX/before.sums"

start kvf "$KVF"
main=$(find_window "$kvf" 'Vantrel' 20) || { show_output; fail "no main window"; }
# Options (the second menu), its fourth item.
open_menu "$main" 1 3

question=$(find_window "$kvf" '^Delete Cookies/Cache$' 10) || fail "no question; shown: $(windows_of "$kvf")"
press "$question" Return
wait_gone "$question" 10 || fail "the question stays after Return"
(cd "$SANDBOX" && sha256sum --quiet -c before.sums) || fail "Enter (Cancel) deleted something"

open_menu "$main" 1 3
question=$(find_window "$kvf" '^Delete Cookies/Cache$' 10) || fail "no question the second time"
press "$question" alt+d
wait_gone "$question" 10 || fail "the question stays after Delete"

for _ in $(seq 100); do
    [ -e "$chrome/Cookies" ] || break
    sleep 0.1
done
for file in "${gone[@]}"; do
    { [ -e "$file" ] || [ -L "$file" ]; } && fail "still there: ${file#"$SANDBOX"/}"
done
for file in "${kept[@]}"; do
    [ -f "$file" ] || fail "deleted: ${file#"$SANDBOX"/}"
done
# Every file that stays is unchanged.
grep -v -F -f <(printf '%s\n' "${gone[@]#"$SANDBOX"}") "$SANDBOX/before.sums" >"$SANDBOX/kept.sums"
(cd "$SANDBOX" && sha256sum --quiet -c kept.sums) || fail "a file that stays has changed"

# No message after it: the main window is the program's only window, and it still runs.
kill -0 "$kvf" || fail "the program ended"
windows=$(xdotool search --all --onlyvisible --pid "$kvf" --name . 2>/dev/null | wc -l)
[ "$windows" -eq 1 ] || fail "the command showed something: $(windows_of "$kvf")"
note "deleted ${#gone[@]} files, kept the rest"
