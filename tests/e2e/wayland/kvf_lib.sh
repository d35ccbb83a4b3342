# The program in the Wayland session: a copy in the sandbox, owned by the session's user, since the
# program makes its Container folders beside itself. Sourced after lib.sh.

# wl_program_copy: copies $KVF and its manual into $SANDBOX/program; WL_KVF names the copy.
wl_program_copy() {
    mkdir -p "$SANDBOX/program"
    cp "$KVF" "$SANDBOX/program/kvf"
    cp "$(dirname "$KVF")/help.html" "$SANDBOX/program/" 2>/dev/null || true
    [ "$(id -u)" -eq 0 ] && chown -R "$WL_USER:" "$SANDBOX/program"
    WL_KVF=$SANDBOX/program/kvf
}

# wait_until SECONDS CONDITION: evaluates the condition (a shell text) until it holds.
wait_until() {
    local seconds=$1 condition=$2
    for _ in $(seq $((seconds * 10))); do
        eval "$condition" && return 0
        sleep 0.1
    done
    return 1
}

# wl_pointer_start: the session's seat has no pointer; this adds a virtual one ($KVF_VPOINTER) for the
# test, fed through a FIFO and answering in $SANDBOX/vpointer.log. It goes when the test ends.
wl_pointer_start() {
    : "${KVF_VPOINTER:?}"
    mkfifo "$SANDBOX/pointer"
    [ "$(id -u)" -eq 0 ] && chown "$WL_USER:" "$SANDBOX/pointer"
    "${WL_AS[@]}" "${WL_ENV[@]}" "$KVF_VPOINTER" 1280 800 <"$SANDBOX/pointer" >"$SANDBOX/vpointer.log" 2>&1 &
    WL_STARTED_PIDS+=($!)
    exec 7>"$SANDBOX/pointer"
    wait_until 10 'grep -q ready "$SANDBOX/vpointer.log"' || fail "no virtual pointer: $(cat "$SANDBOX/vpointer.log")"
    WL_CLICKS=0
}

# pointer_do COMMAND...: hands the virtual pointer one command and waits until the compositor has it.
pointer_do() {
    WL_CLICKS=$((WL_CLICKS + 1))
    echo "$*" >&7
    wait_until 10 '[ "$(grep -c "^done" "$SANDBOX/vpointer.log")" -ge $WL_CLICKS ]' || fail "the pointer did not: $*"
}
# click X Y [BUTTON]: clicks there (1 left, 3 right).
click() { pointer_do click "$1" "$2" "${3:-1}"; }
# pointer_away: the cursor to the top-left corner, out of the screenshots' way.
pointer_away() { pointer_do move 0 0; }
