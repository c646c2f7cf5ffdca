#!/usr/bin/env bash
# NUVEX inside the console host: both filespecs typed at the prompt screen (a short source
# first, which redraws it), the copy seen from the shell afterwards with its stamps, the
# not-found message, and a failed copy reported on the screen and by the exit code.
nuvex="$1"
. "$(dirname "$0")/console.sh" "$2"

hl_scenario <<SCRIPT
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
hl_keys <<'KEYS'
wait match ^Input Source filespec
dump prompt.screen
type ab
wait match DOC\): ab$
keys Enter
# Too short: the whole screen again, the short answer gone, no target prompt.
wait match DOC\):$
dump again.screen
type src\*.TXT
keys Enter
wait match ^Input target filespec
dump source.screen
type dst
wait match A:\*\.\*\):    dst$
keys Enter
wait exit
KEYS
hl_run
hl_expect_row prompt.screen 1 "╔══════════════════════════════════════════════════════════════════════════════╗"
hl_expect_row prompt.screen 2 "║                                  DOS BASICS                                  ║"
hl_expect_row prompt.screen 8 "║ ║ █  Waiting  █  ║  │  │   └─Subdirectories with required \"\\\" divider        ║"
hl_expect_row prompt.screen 10 "║ ║ █  Input!   █  ║  └─Drive identifier A-E unless Network loaded then A-Z    ║"
hl_expect_row prompt.screen 15 "Input Source filespec (Ex:  ABC*.DOC):"
hl_expect_row again.screen 16 ""
hl_expect_row again.screen 1 "╔══════════════════════════════════════════════════════════════════════════════╗"
hl_expect_row source.screen 15 'Input Source filespec (Ex:  ABC*.DOC): src\*.TXT'
hl_expect_row end 4 "SYNTAX---:  NUVEX [Source] [Destination]"
hl_expect_row end 8 "EXAMPLE--:  NUVEX *.DOC A:*.*"
hl_expect_row end 11 "rc=0 new kept a.txt b.txt c.txt"
hl_expect_row end 12 "stamp kept"
echo "prompts and copy: ok"

hl_scenario <<SCRIPT
clear
mkdir two && cd two && mkdir src
printf a > src/a.txt
"$nuvex" 'src\*.XYZ' dst
echo "not found rc=\$?"
"$nuvex" 'src\*.TXT' 'nowhere\'
echo "rc=\$?"
SCRIPT
# The reminder of the syntax clears the screen after each message: each is waited for in turn.
hl_keys <<'KEYS'
wait match ^ Unable to verify existance of Source Filespec src\\\*\.XYZ$
wait match ^not found rc=1
wait match ^\*\*\* ERROR \*\*\*  Path not found$
wait match ^               src\\A\.TXT to nowhere\\A\.TXT$
wait match ^rc=1
wait exit
KEYS
hl_run
((hl_rc == 0)) || hl_fail "a message was not shown"
[ -e "$hl_dir/two/dst" ] && hl_fail "a missing source made a destination"
echo "not found and a failed copy: ok"
