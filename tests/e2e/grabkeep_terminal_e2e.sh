#!/usr/bin/env bash
# GRABKEEP in a real terminal: dosdeck with the command interpreter at its prompt, an install
# typed there whose file name is asked for (a name too short refused, then one taken), and
# Alt-0 pressed as the terminal sends it; the capture file then holds exactly the 25 rows the
# terminal shows.
bin="$1"
. "$(dirname "$0")/terminal.sh"

mkdir "$e2e_dir/work"
e2e_start <<SCRIPT
cd work
PATH="$bin:\$PATH" dosdeck
echo "rc=\$?"
SCRIPT
e2e_wait_for '^C:.*>$'
e2e_tmux send-keys -t e2e "grabkeep" Enter
e2e_wait_for '^What is the file name you want the screens appended to\?$'
e2e_tmux send-keys -t e2e "a:x" Enter
e2e_wait_for '^Filename must exceed 3 characters including drive, dir and \.ext$'
# The line typed ahead shows when the install has ended.
e2e_tmux send-keys -t e2e "cap.txt" Enter "echo INSTALLED" Enter
e2e_wait_for '^INSTALLED$'
e2e_tmux send-keys -t e2e M-0
capture="$e2e_dir/work/cap.txt"
deadline=$((SECONDS + 10))
until [ -s "$capture" ] && [ "$(wc -l < "$capture")" -ge 25 ]; do
  ((SECONDS > deadline)) && e2e_fail "no capture of 25 lines: $(wc -l < "$capture" 2> /dev/null)"
  sleep 0.05
done
for r in $(seq 1 25); do
  got="$(sed -n "${r}p" "$capture" | tr -d '\r')"
  [[ "$got" == "$(e2e_row "$r")" ]] || e2e_fail "line $r of the capture: [$got], the screen shows [$(e2e_row "$r")]"
done
[ "$(wc -l < "$capture")" = 25 ] || e2e_fail "the capture is $(wc -l < "$capture") lines"
grep -q 'redirected to cap.txt' "$capture" || e2e_fail "the capture does not hold the install notice"
e2e_tmux send-keys -t e2e "exit" Enter
e2e_wait_for '^rc=0$'
echo "capture on Alt-0 in a terminal: ok"
