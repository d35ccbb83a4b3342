#!/usr/bin/env bash
# An ordinary start shows the main window and registers the vault file type; closing it leaves a single
# blank on the clipboard (seen by a clipboard manager the program hands the clipboard to as it quits).
. "$(dirname "$0")/lib.sh"
: "${KVF_CLIPKEEPER:?}"

start kvf "$KVF"
win=$(find_window "$kvf" . 20) || { show_output; fail "no window of kvf within 20 s"; }
caption=$(window_name "$win")
note "main window $win: \"$caption\""
[ -n "$caption" ] || fail "the main window has no caption"
[ "$caption" != "ERROR" ] || fail "an ordinary first copy was refused"
# The design caption belongs to the copy on the second desktop; an ordinary start replaces it.
[ "$caption" != "Vantrel Pass Storage ~by Tobrekin~" ] || fail "the start caption was not set"

# A fixed-size window with minimise only: the window manager offers no maximise (nor resize).
actions=$(xprop -id "$win" _NET_WM_ALLOWED_ACTIONS)
note "allowed actions: ${actions#*= }"
case "$actions" in
*MAXIMIZE* | *_RESIZE*) fail "the window manager offers maximise or resize: $actions" ;;
esac
case "$actions" in *MINIMIZE*) ;; *) fail "the window manager offers no minimise: $actions" ;; esac

entry=$XDG_DATA_HOME/applications/vantrel-kvf.desktop
[ -f "$entry" ] || fail "no desktop entry at $entry"
exec_line=$(sed -n 's/^Exec=//p' "$entry")
case "$KVF" in
*[[:space:]\"\'\\\>\<~\|\&\;\$*?#\(\)\`%]*) expected=$exec_line ;; # quoting is covered by the unit tests
*) expected="$KVF /r %f" ;;
esac
[ "$exec_line" = "$expected" ] || fail "Exec is '$exec_line', expected '$expected'"
grep -qx 'MimeType=application/x-kvf-vault;' "$entry" || fail "desktop entry lacks the MIME type"
mime=$XDG_DATA_HOME/mime/packages/vantrel-kvf.xml
grep -q '<glob pattern="\*.kvf"/>' "$mime" && grep -q '<glob pattern="\*.KVF"/>' "$mime" ||
    fail "MIME package $mime lacks a glob"
icon=$(sed -n 's/^Icon=//p' "$entry")
[ -f "$XDG_DATA_HOME/icons/hicolor/scalable/apps/$icon.svg" ] || fail "icon $icon not installed"

# A credential on the clipboard, owned by another program, that closing must overwrite.
printf 'old secret' | xclip -selection clipboard -i
[ "$(xclip -selection clipboard -o)" = "old secret" ] || fail "could not prepare the clipboard"

keeper_out=$SANDBOX/clipboard-at-exit
start keeper "$KVF_CLIPKEEPER" "$keeper_out" 20
for _ in $(seq 50); do grep -q ready "$SANDBOX/output.log" 2>/dev/null && break; sleep 0.1; done

press "$win" alt+F4
wait_exit "$kvf" 10
[ "$EXIT_CODE" = 0 ] || { show_output; fail "kvf ended with '$EXIT_CODE' after Alt+F4, expected 0"; }
wait_exit "$keeper" 10
[ "$EXIT_CODE" = 0 ] || { show_output; fail "kvf handed no clipboard over as it quit (keeper: $EXIT_CODE)"; }
left=$(cat "$keeper_out")
[ "$left" = " " ] || fail "clipboard after close is '$left', expected a single blank"
note "closing left a single blank on the clipboard"
