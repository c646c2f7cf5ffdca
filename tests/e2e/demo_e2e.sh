#!/usr/bin/env bash
# The demo batch file in a real terminal, run as the README shows it: the frames drawn, YES
# answered with PICKYN (the batch file goes on by YES.YES), NO with PICKYN-LEVEL (it goes on
# by ERRORLEVEL), and no answer file left behind.
command="$1"
demo="$2"
. "$(dirname "$0")/terminal.sh"

e2e_start <<SCRIPT
"$command" /C "$demo"
echo "exited \$?"
SCRIPT
e2e_wait_for '║ Yes ║'
e2e_expect_row 1 "╔══════════════════════════════════════════════════════════════════════════════╗"
e2e_expect_row 5 "║   │   single: framlo 3 5 9 38      │    │  any order: framlo 9 76 3 43 s │   ║"
e2e_expect_row 11 "║   Shall we draw one more frame? (arrows, Y, N, Enter)                        ║"
e2e_tmux send-keys -t e2e y
e2e_wait_for 'One more\.'
e2e_wait_for 'end the demo\?'
e2e_wait_for '║ Yes ║.*'
e2e_tmux send-keys -t e2e n
e2e_wait_for 'No \(exit code 1\): the demo ends all the same\.'
e2e_wait_for '^exited 0$'
[ -e "$e2e_dir/YES.YES" ] || [ -e "$e2e_dir/NO.NO" ] && e2e_fail "an answer file was left"
grep -q 'No more frames' <(e2e_screen) && e2e_fail "the YES branch was not taken"
echo "demo: ok"
