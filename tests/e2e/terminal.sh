# Helpers for driving a program in a real 80 x 25 terminal: a private tmux server, a wait for
# what the screen shows (never a blind sleep), and the screen read back as text.
set -u
e2e_sessions=0
e2e_socket="dosdeck-e2e-$$-0"
e2e_dir="$(mktemp -d)"
e2e_tmux() { tmux -L "$e2e_socket" -f /dev/null "$@"; }
e2e_stop() { e2e_tmux kill-server 2>/dev/null || true; }
e2e_cleanup() { e2e_stop; rm -rf "$e2e_dir"; }
trap e2e_cleanup EXIT

# Runs a bash script (from standard input) in a fresh terminal, in a folder of its own: 80 x 25
# unless e2e_columns and e2e_rows say otherwise, in a UTF-8 locale unless the script sets one.
e2e_start() {
  # A server of its own for each session: reusing a socket just stopped can fail to start.
  e2e_sessions=$((e2e_sessions + 1))
  e2e_socket="dosdeck-e2e-$$-$e2e_sessions"
  cat > "$e2e_dir/scenario.sh"
  e2e_tmux new-session -d -x "${e2e_columns:-80}" -y "${e2e_rows:-25}" -s e2e -c "$e2e_dir" \
    "env TERM=xterm LC_ALL=C.UTF-8 bash --norc --noprofile scenario.sh; sleep 600"
}

e2e_screen() { e2e_tmux capture-pane -p -t e2e; }

# Waits until the screen holds a line matching the pattern (up to 20 seconds).
e2e_wait_for() {
  local deadline=$((SECONDS + 20))
  while ! e2e_screen | grep -qE -- "$1"; do
    if ((SECONDS > deadline)); then
      echo "timed out waiting for: $1"; e2e_screen; exit 1
    fi
    sleep 0.05
  done
}

e2e_fail() { echo "FAIL: $*"; e2e_screen | cat -A | head -30; exit 1; }

# The screen's row N (1-based), blanks at the end removed.
e2e_row() { e2e_screen | sed -n "${1}p" | sed 's/ *$//'; }

e2e_expect_row() {
  local got; got="$(e2e_row "$1")"
  [[ "$got" == "$2" ]] || e2e_fail "row $1: expected [$2] got [$got]"
}
