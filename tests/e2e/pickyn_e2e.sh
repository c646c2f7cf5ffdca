#!/usr/bin/env bash
# PICKYN in a real terminal, both editions: the group drawn, moved with the arrow keys,
# answered, and the answer seen from the shell as a marker file or an exit code.
pickyn="$1"
pickyn_level="$2"
. "$(dirname "$0")/terminal.sh"

e2e_start <<SCRIPT
clear
touch NO.NO
echo "Shall we go on?"
"$pickyn" 3 5
rc=\$?
echo
echo "rc=\$rc"
for f in YES.YES NO.NO; do [ -e \$f ] && echo "\$f of \$(stat -c %s \$f) bytes"; done
SCRIPT
e2e_wait_for '║ Yes ║'
e2e_expect_row 3 "    ╔═════╗   ┌─────┐"
e2e_expect_row 4 "    ║ Yes ║   │ No! │"
e2e_tmux send-keys -t e2e Right
e2e_wait_for '║ No! ║'
e2e_expect_row 3 "    ┌─────┐   ╔═════╗"
e2e_tmux send-keys -t e2e Left Right Enter
e2e_wait_for '^rc='
e2e_expect_row 6 "rc=0"
e2e_expect_row 7 "NO.NO of 0 bytes"
e2e_expect_row 8 ""
echo "marker edition: ok"

e2e_stop
e2e_start <<SCRIPT
clear
"$pickyn_level" 10 30 no
rc=\$?
echo
echo "rc=\$rc"
SCRIPT
e2e_wait_for '║ No! ║'
# The selected label is in reverse video: the PC's black on white.
e2e_tmux capture-pane -p -e -t e2e | sed -n 11p | grep -q $'\e\\[30m\e\\[47m No! ' ||
  e2e_fail "the selected label is not in reverse video"
e2e_tmux send-keys -t e2e Left
e2e_wait_for '║ Yes ║'
e2e_tmux send-keys -t e2e Enter
e2e_wait_for '^rc='
e2e_expect_row 10 "                             ╔═════╗   ┌─────┐"
e2e_expect_row 13 "rc=2"
[ -e "$e2e_dir/YES.YES" ] && e2e_fail "the exit-code edition made a marker file"
echo "exit-code edition: ok"
