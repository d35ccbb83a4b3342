#!/usr/bin/env bash
# Virtual Desk on sway: Create puts a terminal on the new workspace "KVFDesktop1" and leaves the user on
# theirs; Switch makes KVFDesktop1 current and starts "kvf /k", whose switch-back button is an overlay,
# not a window; its Yes returns to the first program's workspace and ends the copy.
. "$(dirname "$0")/lib.sh"
. "$(dirname "$0")/kvf_lib.sh"
: "${KVF:?}" "${KVF_VPOINTER:?}"

wl_program_copy
# The test's terminal: foot, a Wayland terminal (xterm needs Xwayland, which this session lacks).
mkdir -p "$SANDBOX/bin"
printf '#!/bin/sh\nexec foot "$@"\n' >"$SANDBOX/bin/x-terminal-emulator"
chmod 755 "$SANDBOX/bin/x-terminal-emulator"
# The session user has no login shell; the terminal gets one.
WL_EXTRA_ENV+=("PATH=$SANDBOX/bin:/usr/local/bin:/usr/bin:/bin" "SHELL=/bin/sh")

current() { wl_msg -t get_workspaces -r | jq -r '.[] | select(.focused) | .name'; }
workspace_of() { # CON_ID: the name of the workspace holding the container
    wl_msg -t get_tree -r | jq -r --argjson id "$1" '.. | objects | select(.type == "workspace")
        | select([.. | objects | select(.id? == $id)] | length > 0) | .name'
}
wl_pointer_start

# virtual_desk ITEM: Virtual Desk > Create (0) or Switch (1) from the main window's menu bar.
virtual_desk() {
    local x y
    read -r x y < <(wl_msg -t get_tree -r | jq -r --argjson id "$main" '.. | objects | select(.id? == $id)
        | "\(.rect.x + .window_rect.x) \(.rect.y + .window_rect.y)"')
    # The menu is open once the place of its items looks different.
    local area="$((x + 140)),$((y + 24)) 60x40"
    wl_run grim -t ppm -g "$area" - >"$SANDBOX/closed.ppm"
    click $((x + 133)) $((y + 8))
    wait_until 10 '! wl_run grim -t ppm -g "$area" - | cmp -s - "$SANDBOX/closed.ppm"' || fail "the menu did not open"
    click $((x + 150)) $((y + 30 + 22 * $1))
}

start_ws=$(current)
wl_start kvf "$WL_KVF"
main=$(wl_find_window "$kvf" 'Vantrel' 30) || { show_output; fail "no main window"; }
note "main window $main on workspace $start_ws"

# Create.
virtual_desk 0
terminal=""
wait_until 15 'terminal=$(wl_windows | awk -F"\t" "\$3 == \"foot\" {print \$1}" | head -1); [ -n "$terminal" ]' ||
    { show_output; fail "Create opened no terminal"; }
WL_STARTED_PIDS+=("$terminal")
terminal_con=$(wl_find_window "$terminal" . 5) || fail "no window of the terminal"
wait_until 10 '[ "$(workspace_of "$terminal_con")" = KVFDesktop1 ]' ||
    fail "the terminal is on workspace '$(workspace_of "$terminal_con")', expected KVFDesktop1"
[ "$(current)" = "$start_ws" ] || fail "Create switched to workspace $(current)"
note "Create: terminal $terminal on KVFDesktop1, still on $start_ws"

# Switch.
virtual_desk 1
wait_until 10 '[ "$(current)" = KVFDesktop1 ]' || fail "Switch left workspace $(current) current"
copy=""
wait_until 15 'copy=$(pgrep -u "$WL_USER" -f "^$WL_KVF /k\$" | head -1); [ -n "$copy" ]' ||
    { show_output; fail "Switch started no copy"; }
WL_STARTED_PIDS+=("$copy")
note "Switch: on KVFDesktop1, copy $copy"
[ -z "$(wl_windows | awk -F"\t" -v pid="$copy" '$1 == pid')" ] || fail "the copy shows windows: $(wl_windows)"

# The switch-back button: an overlay at the X11 place (467, -2), 146 x 33; Yes goes back.
click 540 14
box=$(wl_find_window "$copy" '^Are you Sure \?\?$' 10) || { show_output; fail "the button asks nothing"; }
wl_focus "$box" || fail "the question does not get the focus"
wl_type -k Return
wait_until 10 '! kill -0 "$copy" 2>/dev/null' || fail "the copy runs on after Yes"
wait_until 5 '[ "$(current)" = "$start_ws" ]' || fail "Yes left workspace $(current) current, expected $start_ws"
kill -0 "$kvf" 2>/dev/null || fail "the first program ended"
note "Yes: back on $start_ws, the copy ended"
echo "PASS"
