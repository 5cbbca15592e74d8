# Looking for a Windows program's window on the check's display, sourced by
# the scripts that press its keys.

# wait_window PATTERN SECONDS: the id of the first window whose name matches
# PATTERN, or nothing when none came within SECONDS. Asked again each second
# rather than with xdotool's --sync: xdotool ends at the first X error, which
# a window going away while it looks raises (Wine makes and ends windows as
# a program starts), and so came back empty at once under load.
wait_window() {
  local window= i
  for ((i = 0; i < $2; i++)); do
    window=$(xdotool search --name "$1" 2>/dev/null | head -n1) || true
    [ -n "$window" ] && break
    sleep 1
  done
  printf '%s' "$window"
}
