# Shared helpers of the end-to-end tests on Wayland: the headless sway session of
# scripts/sway-session.sh (its STATE file is $KVF_SWAY_STATE), a private sandbox, programs run as the
# session's user inside the session.
# Every program started here gets HOME, XDG_DATA_HOME, XDG_CONFIG_HOME and XDG_RUNTIME_DIR in the test's
# sandbox (owned by the session's user) and reaches the compositor by the absolute WAYLAND_DISPLAY, so a
# test owns its single-instance lock and its D-Bus sockets and never touches another test's files.
set -euo pipefail

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

note() { echo "-- $*"; }

: "${KVF_SWAY_STATE:?KVF_SWAY_STATE must name the sway session state file}"
[ -r "$KVF_SWAY_STATE" ] || fail "no Wayland session: $KVF_SWAY_STATE is missing (scripts/sway-session.sh start)"
WL_RUNTIME=$(sed -n 's/^XDG_RUNTIME_DIR=//p' "$KVF_SWAY_STATE")
WL_USER=$(sed -n 's/^KVF_WAYLAND_USER=//p' "$KVF_SWAY_STATE")
WL_DISPLAY=$WL_RUNTIME/$(sed -n 's/^WAYLAND_DISPLAY=//p' "$KVF_SWAY_STATE")
WL_SWAYSOCK=$(sed -n 's/^SWAYSOCK=//p' "$KVF_SWAY_STATE")
[ -S "$WL_DISPLAY" ] || fail "the Wayland socket $WL_DISPLAY is missing"

SANDBOX=$(mktemp -d "${TMPDIR:-/tmp}/kvf-e2e-wl.XXXXXX")
chmod 755 "$SANDBOX"
mkdir -p "$SANDBOX/home" "$SANDBOX/data" "$SANDBOX/config" "$SANDBOX/run" "$SANDBOX/cache"
chmod 700 "$SANDBOX/run"
if [ "$(id -u)" -eq 0 ]; then
    chown -R "$WL_USER:" "$SANDBOX"
    WL_AS=(setpriv --reuid="$WL_USER" --regid="$WL_USER" --init-groups --)
else
    WL_AS=()
fi
# The environment of every program in the session: nothing of the caller's desktop leaks in.
WL_ENV=(env -i PATH=/usr/local/bin:/usr/bin:/bin LANG=C.UTF-8 HOME="$SANDBOX/home"
    XDG_DATA_HOME="$SANDBOX/data" XDG_CONFIG_HOME="$SANDBOX/config" XDG_CACHE_HOME="$SANDBOX/cache"
    XDG_RUNTIME_DIR="$SANDBOX/run" WAYLAND_DISPLAY="$WL_DISPLAY" SWAYSOCK="$WL_SWAYSOCK"
    QT_QPA_PLATFORM=wayland GDK_BACKEND=wayland)
# Variables a test adds for every later program (NAME=VALUE words), e.g. DBUS_SESSION_BUS_ADDRESS.
WL_EXTRA_ENV=()

WL_STARTED_PIDS=()
wl_cleanup() {
    local pid
    for pid in "${WL_STARTED_PIDS[@]}"; do
        kill -9 "$pid" 2>/dev/null || true
    done
    # Services the test's D-Bus started on demand (portals, accessibility bus) live in this sandbox too:
    # those whose XDG_RUNTIME_DIR is ours.
    for pid in $(pgrep -u "$WL_USER" 2>/dev/null || true); do
        if tr '\0' '\n' <"/proc/$pid/environ" 2>/dev/null | grep -qxF "XDG_RUNTIME_DIR=$SANDBOX/run"; then
            kill -9 "$pid" 2>/dev/null || true
        fi
    done
    rm -rf "$SANDBOX"
}
trap wl_cleanup EXIT

# wl_run CMD...: runs CMD as the session's user inside the session, in the foreground.
wl_run() { "${WL_AS[@]}" "${WL_ENV[@]}" "${WL_EXTRA_ENV[@]}" "$@"; }

# wl_start VAR CMD...: starts CMD like wl_run in the background (output to $SANDBOX/output.log) and
# stores its pid in VAR. setpriv and env exec, so the pid is the program's own.
wl_start() {
    local var=$1
    shift
    "${WL_AS[@]}" "${WL_ENV[@]}" "${WL_EXTRA_ENV[@]}" "$@" >>"$SANDBOX/output.log" 2>&1 </dev/null &
    WL_STARTED_PIDS+=($!)
    printf -v "$var" '%s' "$!"
}

show_output() {
    echo "---- program output:" >&2
    cat "$SANDBOX/output.log" >&2 2>/dev/null || true
}

# wl_msg ARGS...: swaymsg in the session.
wl_msg() { wl_run swaymsg "$@"; }

# wl_type ARGS...: wtype in the session (keys go to the focused window). It waits a little after making
# its keyboard first: keys sent right after a new keymap are lost.
wl_type() { wl_run wtype -s 150 "$@"; }

# wl_windows: one line per window of the tree: "pid<TAB>focused(0/1)<TAB>app_id<TAB>title".
wl_windows() {
    wl_msg -t get_tree -r | jq -r '.. | objects | select(.type == "con" or .type == "floating_con")
        | select(.pid != null) | [.pid, (if .focused then 1 else 0 end), (.app_id // ""), (.name // "")] | @tsv'
}

# wl_find_window PID TITLE_REGEX [SECONDS]: waits for a window of PID whose title matches; prints its
# sway container id.
wl_find_window() {
    local pid=$1 title=$2 seconds=${3:-15} id
    for _ in $(seq $((seconds * 10))); do
        id=$(wl_msg -t get_tree -r | jq -r --argjson pid "$pid" --arg t "$title" '.. | objects
            | select(.pid == $pid and (.name // "" | test($t))) | .id' | head -1)
        if [ -n "$id" ]; then
            echo "$id"
            return 0
        fi
        kill -0 "$pid" 2>/dev/null || return 1
        sleep 0.1
    done
    return 1
}

# wl_focus CON_ID: gives the window the focus and waits until sway reports it focused.
wl_focus() {
    wl_msg "[con_id=$1] focus" >/dev/null
    wl_wait_focused "$1"
}

# wl_wait_focused CON_ID [SECONDS]
wl_wait_focused() {
    local id=$1 seconds=${2:-10}
    for _ in $(seq $((seconds * 10))); do
        [ "$(wl_msg -t get_tree -r | jq -r '.. | objects | select(.focused == true) | .id')" = "$id" ] && return 0
        sleep 0.1
    done
    return 1
}

# wl_wait_gone CON_ID [SECONDS]: waits until the window is no longer in the tree.
wl_wait_gone() {
    local id=$1 seconds=${2:-10}
    for _ in $(seq $((seconds * 10))); do
        wl_msg -t get_tree -r | jq -e --argjson id "$id" '[.. | objects | select(.id == $id)] | length == 0' \
            >/dev/null && return 0
        sleep 0.1
    done
    return 1
}

# wl_wait_file_is FILE TEXT [SECONDS]: waits until FILE holds exactly TEXT.
wl_wait_file_is() {
    local file=$1 text=$2 seconds=${3:-15}
    for _ in $(seq $((seconds * 10))); do
        [ -f "$file" ] && [ "$(cat "$file")" = "$text" ] && return 0
        sleep 0.1
    done
    return 1
}

# wl_gtk_entry VAR LOG [TITLE]: starts the GTK 3 entry target (tests/e2e/gtk_entry.py) in the session
# and waits for its window; VAR gets the pid, VAR_CON the sway container id.
wl_gtk_entry() {
    local var=$1 log=$2 title=${3:-gtk-entry-target} pid con
    wl_start "$var" /usr/bin/python3 "$(dirname "${BASH_SOURCE[0]}")/../gtk_entry.py" "$log" "$title"
    pid=${!var}
    con=$(wl_find_window "$pid" "^$title\$" 30) || { show_output; fail "the GTK target did not appear"; }
    printf -v "${var}_CON" '%s' "$con"
}

# wl_dbus_session: a private D-Bus session bus for the test, used by every program started after it.
wl_dbus_session() {
    local pid
    wl_start pid dbus-daemon --session --nofork --address="unix:path=$SANDBOX/run/bus"
    for _ in $(seq 100); do
        [ -S "$SANDBOX/run/bus" ] && break
        sleep 0.1
    done
    [ -S "$SANDBOX/run/bus" ] || { show_output; fail "dbus-daemon did not start"; }
    WL_EXTRA_ENV+=("DBUS_SESSION_BUS_ADDRESS=unix:path=$SANDBOX/run/bus")
}
