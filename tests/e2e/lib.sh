# Shared helpers of the end-to-end tests: the X session, a private home, the program's processes.
# Every test runs with HOME, XDG_DATA_HOME, XDG_CONFIG_HOME and XDG_RUNTIME_DIR in a temporary folder, so
# it owns its single-instance lock and never touches the real user's files.
set -euo pipefail

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

note() { echo "-- $*"; }

: "${KVF:?KVF must name the program}"
: "${KVF_XVFB_STATE:?KVF_XVFB_STATE must name the X session state file}"
[ -r "$KVF_XVFB_STATE" ] || fail "no X session: $KVF_XVFB_STATE is missing (scripts/xvfb-session.sh start)"
DISPLAY=$(sed -n 's/^DISPLAY=//p' "$KVF_XVFB_STATE")
export DISPLAY
export QT_QPA_PLATFORM=xcb
xprop -root _NET_SUPPORTING_WM_CHECK >/dev/null 2>&1 || fail "X display $DISPLAY does not answer"

SANDBOX=$(mktemp -d "${TMPDIR:-/tmp}/kvf-e2e.XXXXXX")
export HOME=$SANDBOX/home XDG_DATA_HOME=$SANDBOX/data XDG_CONFIG_HOME=$SANDBOX/config XDG_RUNTIME_DIR=$SANDBOX/run
mkdir -p "$HOME" "$XDG_DATA_HOME" "$XDG_CONFIG_HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
unset DBUS_SESSION_BUS_ADDRESS

STARTED_PIDS=()
cleanup() {
    for pid in "${STARTED_PIDS[@]}"; do
        kill -9 "$pid" 2>/dev/null || true
    done
    rm -rf "$SANDBOX"
}
trap cleanup EXIT

# start VAR PROGRAM ARGS...: starts a program in the background and stores its pid in VAR.
start() {
    local var=$1
    shift
    "$@" >>"$SANDBOX/output.log" 2>&1 &
    STARTED_PIDS+=($!)
    printf -v "$var" '%s' "$!"
}

# find_window PID NAME_REGEX [SECONDS]: prints the id of the first visible window of PID whose name matches.
find_window() {
    local pid=$1 name=$2 seconds=${3:-15} id
    for _ in $(seq $((seconds * 10))); do
        id=$(xdotool search --all --onlyvisible --pid "$pid" --name "$name" 2>/dev/null | head -1 || true)
        if [ -n "$id" ]; then
            echo "$id"
            return 0
        fi
        kill -0 "$pid" 2>/dev/null || return 1
        sleep 0.1
    done
    return 1
}

window_name() { xprop -id "$1" _NET_WM_NAME | sed -n 's/^_NET_WM_NAME(UTF8_STRING) = "\(.*\)"$/\1/p'; }

# wait_exit PID [SECONDS]: waits for the process to end and sets EXIT_CODE ("timeout" if it runs on).
# Not to be called in $(...): only this shell can collect the exit code of its child.
wait_exit() {
    local pid=$1 seconds=${2:-10}
    EXIT_CODE=timeout
    for _ in $(seq $((seconds * 10))); do
        if ! kill -0 "$pid" 2>/dev/null; then
            EXIT_CODE=0
            wait "$pid" || EXIT_CODE=$?
            return 0
        fi
        sleep 0.1
    done
}

activate() { xdotool windowactivate --sync "$1" 2>/dev/null || xdotool windowfocus --sync "$1"; }

# press WINDOW KEYS...: activates the window and sends keystrokes to it.
press() {
    local id=$1
    shift
    activate "$id"
    xdotool key --clearmodifiers "$@"
}

# type_into WINDOW TEXT: types text into the focused field of the window.
type_into() {
    activate "$1"
    xdotool type --clearmodifiers --delay 20 "$2"
}

show_output() { [ -s "$SANDBOX/output.log" ] && sed 's/^/   | /' "$SANDBOX/output.log" >&2 || true; }

# windows_of PID: the captions of the visible windows of PID, for failure messages.
windows_of() {
    local w
    for w in $(xdotool search --all --onlyvisible --pid "$1" --name . 2>/dev/null); do
        printf '"%s" ' "$(window_name "$w")"
    done
}

# wait_gone WINDOW [SECONDS]: waits until the window is no longer shown.
wait_gone() {
    local id=$1 seconds=${2:-10}
    for _ in $(seq $((seconds * 10))); do
        xwininfo -id "$id" 2>/dev/null | grep -q 'IsViewable' || return 0
        sleep 0.1
    done
    return 1
}

# expect_caption WINDOW TEXT: the caption the window manager shows (_NET_WM_NAME) is exactly TEXT.
expect_caption() {
    local shown
    shown=$(window_name "$1")
    [ "$shown" = "$2" ] || fail "window caption is \"$shown\", expected \"$2\""
}

# open_menu WINDOW MENU_INDEX ITEM_INDEX: opens menu MENU_INDEX (0 = File) of the main window's menu bar with
# the mouse, walks to ITEM_INDEX (0 = the first item) with the keyboard and triggers it.
open_menu() {
    local id=$1 menu=$2 item=$3
    activate "$id"
    xdotool mousemove --window "$id" 15 10 click 1
    sleep 0.3
    # A menu opened by the mouse has no item selected yet; one reached with Right has its first one selected.
    local i downs=$((item + 1))
    for ((i = 0; i < menu; i++)); do
        xdotool key Right
        downs=$item
        sleep 0.1
    done
    for ((i = 0; i < downs; i++)); do xdotool key Down; done
    xdotool key Return
}

# answer_prompt PID TEXT: waits for the next prompt captioned TITLE_REGEX (default KEY), types TEXT, presses
# Return; fails when none comes.
answer_prompt() {
    local pid=$1 text=$2 title=${3:-^KEY$} box
    box=$(find_window "$pid" "$title" 10) || { show_output; fail "no window \"$title\"; shown: $(windows_of "$pid")"; }
    type_into "$box" "$text"
    xdotool key Return
    wait_gone "$box" 10 || fail "the window \"$title\" stays after Return"
}
