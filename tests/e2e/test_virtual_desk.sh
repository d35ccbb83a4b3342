#!/usr/bin/env bash
# Virtual Desk on openbox: Create adds the workspace "KVFDesktop1" with a terminal on it and leaves the user
# where they are; a second Create starts nothing; Switch shows it and starts "kvf /k", whose only window is
# the switch button (on top, out of the taskbar, 146x33); No keeps everything; Yes returns to the first
# program's workspace and ends the copy with 0, leaving a single blank on the clipboard. The workspaces
# are restored afterwards for the other tests of the session.
. "$(dirname "$0")/lib.sh"
: "${KVF_REAPER:?}" "${KVF_CLIPKEEPER:?}"

count_before=$(xdotool get_num_desktops)
current_before=$(xdotool get_desktop)
names_before=$(xprop -root -notype _NET_DESKTOP_NAMES | sed 's/^[^=]*= //; s/", "/" "/g')

# The names go back through Xlib: xprop cannot write a list of strings.
set_names() {
    python3 - "$@" <<'PY'
import ctypes, sys
x = ctypes.cdll.LoadLibrary("libX11.so.6")
x.XOpenDisplay.restype = ctypes.c_void_p
x.XInternAtom.restype = ctypes.c_ulong
x.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
x.XDefaultRootWindow.restype = ctypes.c_ulong
x.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
x.XChangeProperty.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_ulong, ctypes.c_ulong, ctypes.c_int,
                              ctypes.c_int, ctypes.c_char_p, ctypes.c_int]
x.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
d = x.XOpenDisplay(None)
data = b"".join(n.encode() + b"\0" for n in sys.argv[1:])
x.XChangeProperty(d, x.XDefaultRootWindow(d), x.XInternAtom(d, b"_NET_DESKTOP_NAMES", 0),
                  x.XInternAtom(d, b"UTF8_STRING", 0), 8, 0, data, len(data))
x.XSync(d, 0)
PY
}

restore_workspaces() {
    xdotool set_desktop "$current_before" 2>/dev/null || true
    xdotool set_num_desktops "$count_before" 2>/dev/null || true
    eval "set_names $names_before" || true
}
trap 'restore_workspaces; cleanup' EXIT

desktop_index() { # the index of the workspace named KVFDesktop1, or nothing
    xprop -root -notype _NET_DESKTOP_NAMES | sed 's/^[^=]*= "//; s/"$//; s/", "/\n/g' | head -n "$(xdotool get_num_desktops)" |
        grep -nx KVFDesktop1 | cut -d: -f1 | head -1 | awk '{print $1 - 1}'
}
wait_until() { # SECONDS CONDITION: evaluates the condition (a shell text) until it holds
    local seconds=$1 condition=$2
    for _ in $(seq $((seconds * 10))); do
        eval "$condition" && return 0
        sleep 0.1
    done
    return 1
}
terminals() { # managed xterm windows, on any workspace
    local w
    for w in $(xprop -root _NET_CLIENT_LIST | sed 's/^[^#]*# //' | tr ',' ' '); do
        case "$(xprop -id "$w" WM_CLASS 2>/dev/null)" in
        *'"xterm"'* | *'"XTerm"'*) echo "$((w))" ;;
        esac
    done
    return 0
}
# virtual_desk ITEM: Virtual Desk > Create (0) or Switch (1) from the main window's menu bar.
virtual_desk() {
    open_menu "$win" 2 "$1"
}

reaped=$SANDBOX/reaped
start reaper "$KVF_REAPER" "$reaped" "$KVF"
wait_until 5 'grep -q "^started" "$reaped"' || fail "the reaper did not start kvf"
kvf=$(sed -n 's/^started //p' "$reaped")
STARTED_PIDS+=("$kvf")
win=$(find_window "$kvf" . 20) || { show_output; fail "no main window of kvf"; }
[ -z "$(terminals)" ] || fail "a terminal is already open in the session"

# Create.
virtual_desk 0
wait_until 5 '[ "$(xdotool get_num_desktops)" = $((count_before + 1)) ]' ||
    fail "Create added no workspace ($(xdotool get_num_desktops) workspaces)"
index=$(desktop_index)
[ "$index" = "$count_before" ] || fail "KVFDesktop1 is workspace '$index', expected the last, $count_before"
wait_until 10 '[ -n "$(terminals)" ]' || { show_output; fail "Create opened no terminal window"; }
terminal=$(terminals | head -1)
STARTED_PIDS+=("$(xdotool getwindowpid "$terminal")")
wait_until 5 '[ "$(xdotool get_desktop_for_window "$terminal")" = "$index" ]' ||
    fail "the terminal is on workspace $(xdotool get_desktop_for_window "$terminal"), expected $index"
[ "$(xdotool get_desktop)" = "$current_before" ] || fail "Create switched away from the user's workspace"
note "Create: workspace $index \"KVFDesktop1\" with terminal window $terminal"

# Create again: nothing more.
virtual_desk 0
sleep 2
[ "$(xdotool get_num_desktops)" = $((count_before + 1)) ] || fail "a second Create added a workspace"
[ "$(terminals | wc -l)" = 1 ] || fail "a second Create started another terminal"

# Switch.
virtual_desk 1
wait_until 5 '[ "$(xdotool get_desktop)" = "$index" ]' || fail "Switch did not make KVFDesktop1 current"
button=""
wait_until 15 '[ -n "$(xdotool search --all --onlyvisible --name "^Form3\$" 2>/dev/null)" ]' ||
    { show_output; fail "no switch button appeared"; }
button=$(xdotool search --all --onlyvisible --name '^Form3$' | head -1)
copy=$(xdotool getwindowpid "$button")
STARTED_PIDS+=("$copy")
[ "$copy" != "$kvf" ] || fail "the switch button belongs to the first program"
[[ "$(tr '\0' ' ' <"/proc/$copy/cmdline")" == *" /k " ]] || fail "the copy was not started with /k"
[ -z "$(xdotool search --all --onlyvisible --pid "$copy" --name 'Vantrel' 2>/dev/null)" ] ||
    fail "the copy shows a main window"
size=$(xwininfo -id "$button" | awk '/Width:/ {w=$2} /Height:/ {h=$2} END {print w "x" h}')
[ "$size" = 146x33 ] || fail "the switch button is $size, expected 146x33"
state=$(xprop -id "$button" _NET_WM_STATE)
grep -q _NET_WM_STATE_ABOVE <<<"$state" || fail "the switch button is not kept above: $state"
grep -q _NET_WM_STATE_SKIP_TASKBAR <<<"$state" || fail "the switch button is in the taskbar: $state"
[ "$(xdotool get_desktop_for_window "$button")" = "$index" ] || fail "the switch button is not on KVFDesktop1"
# Above the terminal even when the terminal is activated.
activate "$terminal"
sleep 0.7
top=$(xprop -root _NET_CLIENT_LIST_STACKING | tr -d ',' | awk '{print $NF}')
[ "$((top))" = "$button" ] || fail "window $((top)) is above the switch button"
note "Switch: copy $copy shows its button $button ($size) on top"

# No keeps everything.
xdotool mousemove --window "$button" 70 16 click 1
box=$(find_window "$copy" '^Are you Sure \?\?$' 10) || fail "the button asks nothing"
press "$box" Escape
wait_gone "$box" || fail "the question stays after No"
sleep 0.5
kill -0 "$copy" 2>/dev/null || fail "No ended the copy"
[ "$(xdotool get_desktop)" = "$index" ] || fail "No switched back"
[[ "$(xwininfo -id "$button")" == *IsViewable* ]] || fail "No hid the switch button"

# Yes returns, and the copy leaves a single blank on the clipboard as it ends.
printf 'old secret' | xclip -selection clipboard -i
keeper_out=$SANDBOX/clipboard-at-exit
start keeper "$KVF_CLIPKEEPER" "$keeper_out" 20
wait_until 5 'grep -q ready "$SANDBOX/output.log"' || fail "the clipboard keeper did not start"
xdotool mousemove --window "$button" 70 16 click 1
box=$(find_window "$copy" '^Are you Sure \?\?$' 10) || fail "the button asks nothing the second time"
press "$box" Return
wait_until 10 'grep -q "^\(exit\|signal\) $copy " "$reaped"' || fail "the copy runs on after Yes"
grep -q "^exit $copy 0$" "$reaped" || fail "the copy ended with: $(grep " $copy " "$reaped")"
wait_until 5 '[ "$(xdotool get_desktop)" = "$current_before" ]' ||
    fail "Yes left workspace $(xdotool get_desktop) current, expected $current_before"
wait_exit "$keeper" 10
[ "$EXIT_CODE" = 0 ] || fail "the copy handed no clipboard over as it ended (keeper: $EXIT_CODE)"
[ "$(cat "$keeper_out")" = " " ] || fail "clipboard after the copy is '$(cat "$keeper_out")', expected a blank"
kill -0 "$kvf" 2>/dev/null || fail "the first program ended"
note "Yes: back on workspace $current_before, copy exited 0, clipboard blank; the first program runs on"
