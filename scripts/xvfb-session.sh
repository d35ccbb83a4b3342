#!/usr/bin/env bash
# A private X session for the end-to-end tests: Xvfb on a free display with openbox as the window manager
# and trayer as a bottom panel holding the notification area.
#   xvfb-session.sh start STATE   start both, write DISPLAY and the pids to STATE
#   xvfb-session.sh stop STATE    stop the processes named in STATE
# Xvfb picks the display number itself (-displayfd), so parallel sessions never race for one.
set -euo pipefail

die() { echo "xvfb-session: $*" >&2; exit 1; }

[ $# -eq 2 ] || die "usage: $0 start|stop STATE"
cmd=$1
state=$2

stop_session() {
    [ -f "$state" ] || return 0
    # shellcheck disable=SC1090
    . "$state"
    # A state file left by a crashed run may name pids that now belong to someone else: check the name.
    local pids=()
    [ "$(cat "/proc/${TRAY_PID:-0}/comm" 2>/dev/null)" = trayer ] && pids+=("$TRAY_PID")
    [ "$(cat "/proc/${WM_PID:-0}/comm" 2>/dev/null)" = openbox ] && pids+=("$WM_PID")
    [ "$(cat "/proc/${XVFB_PID:-0}/comm" 2>/dev/null)" = Xvfb ] && pids+=("$XVFB_PID")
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
    rm -f "$state"
}

case "$cmd" in
start)
    for tool in Xvfb openbox trayer xprop; do
        command -v "$tool" >/dev/null || die "$tool is not installed (scripts/install-deps.sh installs it)"
    done
    stop_session
    mkdir -p "$(dirname "$state")"
    logdir=$(dirname "$state")
    fdfile=$(mktemp)
    # -nolisten tcp: local sockets only. -noreset: the server outlives its last client between tests.
    setsid Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset 3>"$fdfile" \
        >"$logdir/xvfb.log" 2>&1 </dev/null &
    xvfb_pid=$!
    display=""
    for _ in $(seq 200); do
        display=$(tr -d '[:space:]' <"$fdfile")
        [ -n "$display" ] && break
        kill -0 "$xvfb_pid" 2>/dev/null || { rm -f "$fdfile"; die "Xvfb exited: $(tail -5 "$logdir/xvfb.log")"; }
        sleep 0.1
    done
    rm -f "$fdfile"
    [ -n "$display" ] || { kill "$xvfb_pid"; die "Xvfb reported no display within 20 s"; }
    export DISPLAY=":$display"
    # A home of its own, so openbox neither reads nor writes the user's settings.
    wmhome="$logdir/openbox-home"
    mkdir -p "$wmhome"
    HOME="$wmhome" XDG_CONFIG_HOME="$wmhome/.config" XDG_CACHE_HOME="$wmhome/.cache" \
        setsid openbox --sm-disable >"$logdir/openbox.log" 2>&1 </dev/null &
    wm_pid=$!
    printf 'DISPLAY=%s\nXVFB_PID=%s\nWM_PID=%s\n' "$DISPLAY" "$xvfb_pid" "$wm_pid" >"$state"
    # Ready once the window manager announces itself on the root window.
    wm_ready=""
    deadline=$((SECONDS + 60))
    while [ "$SECONDS" -lt "$deadline" ]; do
        if xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; then
            wm_ready=1
            break
        fi
        kill -0 "$wm_pid" 2>/dev/null || break
        sleep 0.1
    done
    [ -n "$wm_ready" ] || { stop_session; die "openbox did not start within 60 s: $(tail -5 "$logdir/openbox.log")"; }
    # A bottom panel with a notification area, as on a usual desktop: tray icons dock into it and it
    # reserves its strip of the screen, so the work area is smaller than the screen at the bottom.
    setsid trayer --edge bottom --align right --widthtype pixel --width 200 --heighttype pixel --height 24 \
        --SetDockType true --SetPartialStrut true --transparent false --tint 0x404040 \
        >"$logdir/trayer.log" 2>&1 </dev/null &
    tray_pid=$!
    printf 'TRAY_PID=%s\n' "$tray_pid" >>"$state"
    # Counted in seconds, not in polls: on a loaded machine each poll (an xprop) can take long.
    deadline=$((SECONDS + 60))
    while [ "$SECONDS" -lt "$deadline" ]; do
        if xprop -root _NET_WORKAREA 2>/dev/null | grep -q ', 1000$\|, 1000,'; then
            echo "X session on $DISPLAY (Xvfb $xvfb_pid, openbox $wm_pid, trayer $tray_pid)"
            exit 0
        fi
        kill -0 "$tray_pid" 2>/dev/null || break
        sleep 0.1
    done
    stop_session
    die "trayer did not reserve its strip within 60 s: $(tail -5 "$logdir/trayer.log")"
    ;;
stop)
    stop_session
    ;;
*)
    die "usage: $0 start|stop STATE"
    ;;
esac
