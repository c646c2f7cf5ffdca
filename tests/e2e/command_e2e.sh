#!/usr/bin/env bash
# The interpreter at its prompt in a real terminal: the prompt shows the current folder, a
# command runs, F3 repeats it from the template, Up recalls an earlier line, EXIT leaves. Then a
# batch file that loops for ever stops on Ctrl-C with the Y/N question, and Y gives the prompt;
# TYPE of an endless source stops on Ctrl-C too.
command="$1"
. "$(dirname "$0")/terminal.sh"

# Waits until row N shows exactly the text.
wait_row() {
  local deadline=$((SECONDS + 20))
  while [[ "$(e2e_row "$1")" != "$2" ]]; do
    ((SECONDS > deadline)) && e2e_fail "row $1: waited for [$2]"
    sleep 0.05
  done
}

mkdir -p "$e2e_dir/work"
printf ':top\r\necho looping\r\ngoto top\r\n' > "$e2e_dir/work/LOOP.BAT"

e2e_start <<SCRIPT
clear
cd work
DOSDECK_DRIVE_C="$e2e_dir" "$command"
echo "exited \$?"
SCRIPT
e2e_wait_for '^C:\\WORK>$'
e2e_tmux send-keys -t e2e "echo hello" Enter
e2e_wait_for '^hello$'
e2e_expect_row 1 'C:\WORK>echo hello'
e2e_expect_row 2 'hello'
e2e_expect_row 4 'C:\WORK>'
e2e_tmux send-keys -t e2e F3
wait_row 4 'C:\WORK>echo hello'
e2e_tmux send-keys -t e2e Enter
wait_row 7 'C:\WORK>'
e2e_expect_row 5 'hello'
e2e_tmux send-keys -t e2e "ver" Enter
wait_row 12 'C:\WORK>'
e2e_expect_row 9 'dosdeck DOS Version 6.22'
e2e_tmux send-keys -t e2e Up Up
wait_row 12 'C:\WORK>echo hello'
e2e_tmux send-keys -t e2e Enter
wait_row 13 'hello'
wait_row 15 'C:\WORK>'
echo "prompt, F3 and Up: ok"

e2e_tmux send-keys -t e2e "cls" Enter "loop" Enter
e2e_wait_for '^looping$'
e2e_tmux send-keys -t e2e C-c
e2e_wait_for 'Terminate batch job \(Y/N\)\?$'
e2e_tmux send-keys -t e2e y
e2e_wait_for 'Terminate batch job \(Y/N\)\? Y$'
e2e_wait_for '^C:\\WORK>$'
echo "Ctrl-C in a looping batch file: ok"

ln -s /dev/zero "$e2e_dir/work/ZERO"
e2e_tmux send-keys -t e2e "cls" Enter "type zero > nul" Enter
e2e_wait_for '^C:\\WORK>type zero > nul$'
e2e_tmux send-keys -t e2e C-c
e2e_wait_for '^C:\\WORK>$'
echo "Ctrl-C stops TYPE of an endless source: ok"

e2e_tmux send-keys -t e2e "exit" Enter
e2e_wait_for '^exited 0$'
echo "exit: ok"
