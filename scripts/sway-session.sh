#!/usr/bin/env bash
# A private Wayland session for the end-to-end tests: a headless sway (no GPU, no input devices, no
# Xwayland) with one 1280x800 output, and a long-lived virtual keyboard so the seat has a keyboard.
#   sway-session.sh start STATE   start both, write the session's variables and the pids to STATE
#   sway-session.sh stop STATE    stop the processes named in STATE and remove the runtime folder
# sway refuses to run as root, and CI runs as root: the session belongs to the unprivileged user
# $KVF_WAYLAND_USER (default kvf-wayland), created here when missing. Programs join the session as that
# user with the variables of STATE (tests/e2e/wayland/lib.sh does that).
set -euo pipefail

die() { echo "sway-session: $*" >&2; exit 1; }

[ $# -eq 2 ] || die "usage: $0 start|stop STATE"
cmd=$1
state=$2
user=${KVF_WAYLAND_USER:-kvf-wayland}

stop_session() {
    [ -f "$state" ] || return 0
    # shellcheck disable=SC1090
    . "$state"
    # A state file left by a crashed run may name pids that now belong to someone else: check the name.
    local pids=()
    # The keyboard is a loop of wtype processes in a process group of its own (led by runuser as root).
    if [[ "$(cat "/proc/${KEYBOARD_PID:-0}/comm" 2>/dev/null)" =~ ^(runuser|sh)$ ]]; then
        kill -- "-$KEYBOARD_PID" 2>/dev/null || true
        pids+=("$KEYBOARD_PID")
    fi
    [ "$(cat "/proc/${SWAY_PID:-0}/comm" 2>/dev/null)" = sway ] && pids+=("$SWAY_PID")
    for pid in "${pids[@]}"; do
        kill "$pid" 2>/dev/null || true
    done
    for pid in "${pids[@]}"; do
        for _ in $(seq 50); do
            kill -0 "$pid" 2>/dev/null || break
            sleep 0.1
        done
        kill -9 "$pid" 2>/dev/null || true
    done
    # Only a runtime folder this script made: under /tmp, named by mktemp's pattern.
    case "${XDG_RUNTIME_DIR:-}" in
    /tmp/kvf-sway.??????) rm -rf "$XDG_RUNTIME_DIR" ;;
    esac
    rm -f "$state"
}

# The session's user: a system account without a login shell. Parallel starts may race to create it.
ensure_user() {
    id -u "$user" >/dev/null 2>&1 && return 0
    [ "$(id -u)" -eq 0 ] || die "user $user is missing and only root can create it"
    (
        flock 9
        id -u "$user" >/dev/null 2>&1 ||
            useradd --system --user-group --no-create-home --home-dir /nonexistent \
                --shell /usr/sbin/nologin "$user" ||
            die "could not create user $user"
    ) 9>/run/kvf-wayland-user.lock
}

# as_user CMD...: runs CMD as the session's user (itself when not root).
as_user() {
    if [ "$(id -u)" -eq 0 ]; then
        runuser -u "$user" -- "$@"
    else
        "$@"
    fi
}

case "$cmd" in
start)
    for tool in sway swaymsg wtype runuser; do
        command -v "$tool" >/dev/null || die "$tool is not installed (scripts/install-deps.sh installs it)"
    done
    stop_session
    if [ "$(id -u)" -eq 0 ]; then
        ensure_user
    else
        user=$(id -un)
    fi
    uid=$(id -u "$user")
    as=()
    [ "$(id -u)" -eq 0 ] && as=("$(command -v runuser)" -u "$user" --)
    mkdir -p "$(dirname "$state")"
    logdir=$(cd "$(dirname "$state")" && pwd)
    # Short and private: the sockets live here (a socket path has at most 107 bytes).
    runtime=$(mktemp -d /tmp/kvf-sway.XXXXXX)
    chmod 700 "$runtime"
    [ "$(id -u)" -eq 0 ] && chown "$user:" "$runtime"
    printf 'XDG_RUNTIME_DIR=%s\nKVF_WAYLAND_USER=%s\n' "$runtime" "$user" >"$state"
    config=$runtime/sway.config
    cat >"$config" <<'EOF'
xwayland disable
output HEADLESS-1 mode 1280x800 position 0 0 scale 1
focus_follows_mouse no
EOF
    [ "$(id -u)" -eq 0 ] && chown "$user:" "$config"

    # The session's environment, the same for sway and for every program joining it.
    base_env=(env -i PATH=/usr/local/bin:/usr/bin:/bin HOME="$runtime" XDG_RUNTIME_DIR="$runtime"
        XDG_CONFIG_HOME="$runtime/config" LANG=C.UTF-8)
    (cd / && exec setsid "${base_env[@]}" WLR_BACKENDS=headless WLR_LIBINPUT_NO_DEVICES=1 \
        WLR_RENDERER=pixman WLR_HEADLESS_OUTPUTS=1 \
        "${as[@]}" sway -c "$config") >"$logdir/sway.log" 2>&1 </dev/null &
    launcher_pid=$!

    # sway names its IPC socket after its pid: sway-ipc.UID.PID.sock. The Wayland socket is wayland-N.
    swaysock="" display=""
    for _ in $(seq 300); do
        swaysock=$(find "$runtime" -maxdepth 1 -name "sway-ipc.$uid.*.sock" -type s 2>/dev/null | head -1)
        display=$(find "$runtime" -maxdepth 1 -name 'wayland-[0-9]*' -type s 2>/dev/null | head -1)
        if [ -n "$swaysock" ] && [ -n "$display" ] &&
            as_user env XDG_RUNTIME_DIR="$runtime" swaymsg -s "$swaysock" -t get_version >/dev/null 2>&1; then
            break
        fi
        swaysock=""
        kill -0 "$launcher_pid" 2>/dev/null || break
        sleep 0.1
    done
    if [ -z "$swaysock" ]; then
        kill "$launcher_pid" 2>/dev/null || true
        rm -rf "$runtime"
        rm -f "$state"
        die "sway did not start within 30 s: $(tail -5 "$logdir/sway.log")"
    fi
    sway_pid=${swaysock##*/sway-ipc.$uid.}
    sway_pid=${sway_pid%.sock}
    display=${display##*/}
    printf 'WAYLAND_DISPLAY=%s\nSWAYSOCK=%s\nSWAY_PID=%s\n' "$display" "$swaysock" "$sway_pid" >>"$state"

    # A virtual keyboard for the whole session (wtype sleeps at most ~70 minutes: a loop renews it):
    # clients get the keyboard focus only on a seat that has a keyboard. setsid makes runuser the
    # leader of a process group that stop kills whole.
    (cd / && exec setsid "${base_env[@]}" WAYLAND_DISPLAY="$display" \
        "${as[@]}" sh -c 'while :; do wtype -s 3600000 "" || sleep 1; done') \
        >"$logdir/wtype.log" 2>&1 </dev/null &
    keyboard_pid=$!
    printf 'KEYBOARD_PID=%s\n' "$keyboard_pid" >>"$state"
    seat_ready=""
    for _ in $(seq 100); do
        if as_user env XDG_RUNTIME_DIR="$runtime" swaymsg -s "$swaysock" -t get_inputs 2>/dev/null |
            grep -q '"type": "keyboard"'; then
            seat_ready=1
            break
        fi
        sleep 0.1
    done
    [ -n "$seat_ready" ] || { stop_session; die "the virtual keyboard did not join the seat"; }
    echo "Wayland session $runtime/$display (sway $sway_pid, keyboard $keyboard_pid, user $user)"
    ;;
stop)
    stop_session
    ;;
*)
    die "usage: $0 start|stop STATE"
    ;;
esac
