#!/usr/bin/env bash
# FRAMLO in a real terminal: a box over text that must survive, the cursor left on the bottom
# right corner, the usage text, exit codes, and the terminal settings given back unchanged.
framlo="$1"
. "$(dirname "$0")/terminal.sh"

e2e_start <<SCRIPT
before=\$(stty -g)
clear
printf '\033[3;1Hkeep me: text under and beside the box'
"$framlo" 2 5 5 20 d
rc=\$?
printf X
printf '\033[10;1H'
echo "rc=\$rc"
[ "\$before" = "\$(stty -g)" ] && echo "terminal settings kept"
SCRIPT
e2e_wait_for '^rc='

e2e_expect_row 2 "    ╔══════════════╗"
e2e_expect_row 3 "keep║me: text under║and beside the box"
e2e_expect_row 4 "    ║              ║"
# The cursor stays on the bottom-right corner, so the next character lands there.
e2e_expect_row 5 "    ╚══════════════X"
e2e_expect_row 10 "rc=0"
e2e_expect_row 11 "terminal settings kept"
echo "box: ok"

e2e_stop
e2e_start <<SCRIPT
clear
echo "before the usage"
"$framlo" 1 1 23
echo "rc=\$?"
SCRIPT
e2e_wait_for '^rc='
e2e_expect_row 1 "before the usage"
e2e_expect_row 3 " SYNTAX---:  FRAMLO #r1 #c1 #r2 #c2 [S]/[D]"
e2e_expect_row 15 "If there are any errors at all, program terminates and does nothing."
e2e_expect_row 16 "rc=0"
echo "usage: ok"
