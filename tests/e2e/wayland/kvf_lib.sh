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
