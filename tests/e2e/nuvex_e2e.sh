#!/usr/bin/env bash
# NUVEX in a real terminal: both filespecs typed at the prompt screen (a short source first,
# which redraws it), the copy seen from the shell afterwards with its stamps, the not-found
# message, and a failed copy reported on the screen and by the exit code.
nuvex="$1"
. "$(dirname "$0")/terminal.sh"

e2e_start <<SCRIPT
clear
mkdir src dst
printf new > src/a.txt; touch -d '2020-01-02 10:00' src/a.txt
printf old > dst/a.txt; touch -d '2020-01-01 10:00' dst/a.txt
printf b > src/b.txt
printf newer > src/c.txt; touch -d '2020-01-01 10:00' src/c.txt
printf kept > dst/c.txt; touch -d '2020-01-03 10:00' dst/c.txt
"$nuvex"
rc=\$?
echo "rc=\$rc \$(cat dst/a.txt) \$(cat dst/c.txt) \$(ls dst | tr '\n' ' ')"
[ "\$(stat -c %Y src/a.txt)" = "\$(stat -c %Y dst/a.txt)" ] && echo "stamp kept"
SCRIPT
e2e_wait_for '^Input Source filespec'
e2e_expect_row 1 "╔══════════════════════════════════════════════════════════════════════════════╗"
e2e_expect_row 2 "║                                  DOS BASICS                                  ║"
e2e_expect_row 8 "║ ║ █  Waiting  █  ║  │  │   └─Subdirectories with required \"\\\" divider        ║"
e2e_expect_row 10 "║ ║ █  Input!   █  ║  └─Drive identifier A-E unless Network loaded then A-Z    ║"
e2e_expect_row 15 "Input Source filespec (Ex:  ABC*.DOC):"
e2e_tmux send-keys -t e2e -l "ab"
e2e_wait_for 'DOC\): ab$'
e2e_tmux send-keys -t e2e Enter
# Too short: the whole screen again, the short answer gone, no target prompt.
e2e_wait_for 'DOC\):$'
e2e_expect_row 16 ""
e2e_expect_row 1 "╔══════════════════════════════════════════════════════════════════════════════╗"
e2e_tmux send-keys -t e2e -l 'src\*.TXT'
e2e_tmux send-keys -t e2e Enter
e2e_wait_for '^Input target filespec'
e2e_expect_row 15 'Input Source filespec (Ex:  ABC*.DOC): src\*.TXT'
e2e_tmux send-keys -t e2e -l "dst"
e2e_wait_for 'A:\*\.\*\):    dst$'
e2e_tmux send-keys -t e2e Enter
e2e_wait_for '^SYNTAX---:'
e2e_expect_row 4 "SYNTAX---:  NUVEX [Source] [Destination]"
e2e_expect_row 8 "EXAMPLE--:  NUVEX *.DOC A:*.*"
e2e_wait_for '^rc='
e2e_expect_row 11 "rc=0 new kept a.txt b.txt c.txt"
e2e_expect_row 12 "stamp kept"
echo "prompts and copy: ok"

e2e_stop
e2e_start <<SCRIPT
clear
mkdir two && cd two && mkdir src
printf a > src/a.txt
"$nuvex" 'src\*.XYZ' dst
echo "rc=\$?"
"$nuvex" 'src\*.TXT' 'nowhere\'
echo "rc=\$?"
SCRIPT
e2e_wait_for '^ Unable to verify existance of Source Filespec src\\\*\.XYZ$'
e2e_wait_for '^rc=0'
e2e_wait_for '^\*\*\* ERROR \*\*\*  Path not found$'
e2e_wait_for '^               src\\a\.txt to nowhere\\a\.txt$'
e2e_wait_for '^rc=1'
[ -e "$e2e_dir/two/dst" ] && e2e_fail "a missing source made a destination"
echo "not found and a failed copy: ok"
