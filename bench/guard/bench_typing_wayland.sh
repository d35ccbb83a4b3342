#!/usr/bin/env bash
# Typing speed on Wayland: Send's typing (TypeText over the virtual-keyboard protocol, kvf_wltype) against
# `wtype`, the same 2000 Windows-1252 characters in the same run, into a Qt line edit on a private
# headless sway. Reports characters per second from the start of typing until the target holds the
# whole text, and whether it arrived intact (median of RUNS, default 3).
#   bench_typing_wayland.sh [RUNS]   (KVF_WLTYPE, KVF_QT_ENTRY, KVF_SWAY_SESSION name the tools)
set -euo pipefail
: "${KVF_WLTYPE:?}" "${KVF_QT_ENTRY:?}" "${KVF_SWAY_SESSION:?}"
runs=${1:-3}

state_dir=$(mktemp -d /tmp/kvf-bench-wl.XXXXXX)
export KVF_SWAY_STATE=$state_dir/state
"$KVF_SWAY_SESSION" start "$KVF_SWAY_STATE" >/dev/null
. "$(dirname "$0")/../../tests/e2e/wayland/lib.sh"
trap 'wl_cleanup; "$KVF_SWAY_SESSION" stop "$KVF_SWAY_STATE"; rm -rf "$state_dir"' EXIT

# Every printable Windows-1252 character from 32 to 227 but "|", repeated to 2000 characters.
set=()
for code in $(seq 32 227); do
    case $code in 124 | 127 | 129 | 141 | 143 | 144 | 157) continue ;; esac
    set+=("$code")
done
bytes=""
for ((i = 0; i < 2000; i++)); do
    bytes+=$(printf "\\\\%03o" "${set[i % ${#set[@]}]}")
done
printf "$bytes" >"$SANDBOX/text.1252"
chmod 644 "$SANDBOX/text.1252"
expected=$(iconv -f WINDOWS-1252 -t UTF-8 <"$SANDBOX/text.1252")
[ "${#expected}" -eq 2000 ] || fail "the text has ${#expected} characters"

# one_run NAME CMD...: a fresh target, CMD types into it; prints "seconds intact(0/1)".
one_run() {
    local log=$SANDBOX/target-$RANDOM.log pid con start end
    wl_start pid "$KVF_QT_ENTRY" "$log"
    con=$(wl_find_window "$pid" '^qt-entry-target$' 30) || fail "the target did not appear"
    wl_focus "$con" || fail "the target has no focus"
    sleep 0.3
    start=$(date +%s.%N)
    wl_run "$@" >"$SANDBOX/typer.out"
    local intact=0
    for _ in $(seq 6000); do
        if [ "$(cat "$log")" = "$expected" ]; then
            intact=1
            break
        fi
        # Done typing and nothing more coming: stop waiting after 2 s without change.
        sleep 0.01
        [ "$(stat -c %Y "$log")" -lt $(($(date +%s) - 2)) ] && break
    done
    end=$(date +%s.%N)
    kill "$pid"
    echo "$(echo "$end - $start" | bc -l) $intact"
}

report() {
    local name=$1
    shift
    local times=() all_intact=1 t ok
    for ((r = 0; r < runs; r++)); do
        read -r t ok < <(one_run "$@")
        times+=("$t")
        [ "$ok" = 1 ] || all_intact=0
    done
    local median
    median=$(printf '%s\n' "${times[@]}" | sort -g | sed -n "$(((runs + 1) / 2))p")
    printf '%-28s %8.0f chars/s  (median %.3f s of %d runs)  intact: %s\n' "$name" \
        "$(echo "2000 / $median" | bc -l)" "$median" "$runs" "$([ $all_intact = 1 ] && echo yes || echo NO)"
    MEDIAN=$median
}

echo "Typing 2000 Windows-1252 characters into a Qt line edit on headless sway"
report "kvf TypeText (virtual kbd)" "$KVF_WLTYPE" "$SANDBOX/text.1252"
ours=$MEDIAN
printf '%-28s %8.3f s  (kvf_wltype from its first key to its last, last run)\n' "  of which typing itself" \
    "$(cat "$SANDBOX/typer.out")"
report "wtype" wtype "$expected"
printf 'speed-up: %.1fx\n' "$(echo "$MEDIAN / $ours" | bc -l)"
