#!/usr/bin/env bash
# A .COM program runs until it ends, and a runaway is ended at once. In a real terminal,
# `timeout` with SIGTERM, SIGHUP or SIGINT ends a program that loops calling nothing and one
# that loops calling DOS, within a moment of the signal and by that signal, with what it wrote
# shown, the terminal's modes as they were and its cursor visible; Ctrl-C at the prompt breaks
# one off and the interpreter goes on. With no terminal at all `timeout` ends a loop of DOS
# calls at once, and DOSDECK_STEP_LIMIT still stops a runaway when it is asked for.
bin="$1"
. "$(dirname "$0")/terminal.sh"

mkdir -p "$e2e_dir/work"
# Prints "working", then jumps to itself for ever, calling nothing.
printf '\xB4\x09\xBA\x09\x01\xCD\x21\xEB\xFEworking$' > "$e2e_dir/work/LOOP.COM"
# Prints "working", then asks DOS for the time for ever.
printf '\xB4\x09\xBA\x0D\x01\xCD\x21\xB4\x2C\xCD\x21\xEB\xFAworking$' > "$e2e_dir/work/CALLS.COM"

# One line per case: the exit code (128 plus the signal's number, as --preserve-status passes
# it on), the milliseconds from the start to the end (the signal comes at 1,000), whether the
# modes are the ones before, and whether the cursor shows. --foreground keeps the program in
# the terminal's foreground, where it draws; without it (below) a program that sets the
# terminal's modes is stopped by the terminal until the signal comes, as any such program is.
e2e_start <<SCRIPT
clear
cd work
for program in LOOP CALLS; do
  for signal in TERM HUP INT; do
    before="\$(stty -g)"
    started=\$(date +%s%3N)
    timeout --foreground -s \$signal --preserve-status 1 "$bin/dosdeck-command" /C \$program.COM
    rc=\$?
    took=\$((\$(date +%s%3N) - started))
    [ "\$(stty -g)" = "\$before" ] && modes=kept || modes=changed
    echo
    echo "case \$program \$signal rc=\$rc took=\$took modes=\$modes cursor=\$(tmux display -p '#{cursor_flag}')"
  done
done
echo "all cases done"
SCRIPT
e2e_wait_for '^all cases done'
screen="$(e2e_screen)"
(($(grep -c '^working' <<<"$screen") == 6)) || e2e_fail "what the programs wrote is not all shown"
while read -r _ program signal rc took modes cursor; do
  case_name="$program by SIG$signal"
  [[ "$rc" == "rc=$((128 + $(kill -l "$signal")))" ]] || e2e_fail "$case_name: $rc"
  ((${took#took=} < 1600)) || e2e_fail "$case_name: ended $took ms after its start"
  [[ "$modes" == modes=kept ]] || e2e_fail "$case_name: the terminal's modes were not put back"
  [[ "$cursor" == cursor=1 ]] || e2e_fail "$case_name: the cursor is hidden"
  echo "$case_name: $rc $took ms: ok"
done < <(grep '^case ' <<<"$screen")
(($(grep -c '^case ' <<<"$screen") == 6)) || e2e_fail "not every case ran"

# Plain `timeout`, as a user types it: exit code 124, the terminal as it was.
e2e_stop
e2e_start <<SCRIPT
clear
cd work
before="\$(stty -g)"
timeout 1 "$bin/dosdeck-command" /C LOOP.COM
rc=\$?
[ "\$(stty -g)" = "\$before" ] && modes=kept || modes=changed
echo
echo "rc=\$rc modes=\$modes cursor=\$(tmux display -p '#{cursor_flag}')"
SCRIPT
e2e_wait_for '^rc='
[[ "$(e2e_screen | grep '^rc=')" == "rc=124 modes=kept cursor=1" ]] ||
  e2e_fail "timeout 1: $(e2e_screen | grep '^rc=')"
echo "timeout 1: ok"

# Ctrl-C at the prompt breaks a runaway off, and the interpreter goes on.
e2e_stop
e2e_start <<SCRIPT
clear
cd work
DOSDECK_DRIVE_C="$e2e_dir" "$bin/dosdeck-command"
echo "exited \$?"
SCRIPT
e2e_wait_for '^C:\\WORK>$'
e2e_tmux send-keys -t e2e "loop" Enter
e2e_wait_for '^working'
e2e_tmux send-keys -t e2e C-c
e2e_wait_for '\^C$'
e2e_tmux send-keys -t e2e "echo back" Enter
e2e_wait_for '^back$'
e2e_tmux send-keys -t e2e "exit" Enter
e2e_wait_for '^exited 0$'
echo "Ctrl-C at the prompt: ok"

# No terminal at all: a loop of DOS calls ends at the signal, not at a step budget.
cd "$e2e_dir/work" || exit 1
started=$(date +%s%3N)
setsid -w timeout 1 "$bin/dosdeck-command" /C CALLS.COM < /dev/null > calls.out 2>&1
rc=$?
took=$(($(date +%s%3N) - started))
((rc == 124)) || e2e_fail "no terminal: exit code $rc"
((took < 1600)) || e2e_fail "no terminal: ended $took ms after its start"
echo "no terminal, timeout 1: $took ms: ok"

# The step limit, when asked for.
out="$(DOSDECK_STEP_LIMIT=1000 setsid -w "$bin/dosdeck-command" /C LOOP.COM < /dev/null 2>&1)"
rc=$?
[[ "$out" == *"LOOP.COM stopped: still running after 1000 steps"* ]] || e2e_fail "step limit: [$out]"
((rc == 255)) || e2e_fail "step limit: exit code $rc"
echo "DOSDECK_STEP_LIMIT: ok"
