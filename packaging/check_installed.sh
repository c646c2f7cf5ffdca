#!/usr/bin/env bash
# The installed suite on its own: run from a fresh folder with only PREFIX/bin and the system's
# folders on PATH and no COMSPEC, it draws a frame (FRAMLO), copies with NUVEX, makes a screen
# file and runs it through the interpreter found beside the programs, runs the menu's background
# and the demo batch file from the data folder, and shows the menu over its background inside the
# console host.
# Before that, without a terminal: every program answers --help and --version, is stripped and
# has its manual page, and the licence is there.
# Usage: check_installed.sh PREFIX
set -euo pipefail
prefix="$1"

for program in framlo pickyn pickyn-level nuvex platgen zipslot grabkeep grabkeep-ctrlc \
               tooldeck tooldeck-plain dosdeck dosdeck-command; do
  usage="$(PATH="$prefix/bin:/usr/bin:/bin" "$program" --help < /dev/null)"
  [[ "$usage" == "Usage: $program"* ]] || { echo "FAIL: $program --help: $usage"; exit 1; }
  version="$(PATH="$prefix/bin:/usr/bin:/bin" "$program" --version < /dev/null)"
  [[ "$version" =~ ^$program\ .*[0-9]$ ]] || { echo "FAIL: $program --version: $version"; exit 1; }
  if readelf -S "$prefix/bin/$program" | grep -qE '\.(symtab|debug_info|comment)'; then
    echo "FAIL: $prefix/bin/$program is not stripped"
    exit 1
  fi
  [ -f "$prefix/share/man/man1/$program.1.gz" ] || { echo "FAIL: no manual page of $program"; exit 1; }
done
grep -q '^License: Expat' "$prefix/share/doc/dosdeck/copyright" || { echo "FAIL: no copyright file"; exit 1; }

. "$(dirname "$0")/../tests/e2e/terminal.sh"
environment="export PATH='$prefix/bin:/usr/bin:/bin'; unset COMSPEC"

e2e_start <<SCRIPT
$environment
clear
framlo 2 5 5 20 d
rc=\$?
printf '\033[10;1H'
echo "rc=\$rc"
SCRIPT
e2e_wait_for '^rc='
e2e_expect_row 2 "    ╔══════════════╗"
e2e_expect_row 5 "    ╚══════════════╝"
e2e_expect_row 10 "rc=0"

e2e_stop
e2e_start <<SCRIPT
$environment
mkdir src dst
printf 'first\r\n' > src/ONE.TXT
printf 'second\r\n' > src/TWO.TXT
nuvex 'src\*.*' dst; echo "nuvex \$?" >> codes.txt
printf 'shown by a screen file\r\n' > notes.txt
platgen notes.txt note; echo "platgen \$?" >> codes.txt
dosdeck-command /C note > shown.txt; echo "screen file \$?" >> codes.txt
dosdeck-command /C deckmask > mask.txt; echo "deckmask \$?" >> codes.txt
clear
dosdeck-command /C demo; echo "demo \$?" >> codes.txt
clear
dosdeck tooldeck; echo "tooldeck \$?" >> codes.txt
echo "done"
SCRIPT
e2e_wait_for 'Shall we draw one more frame'
e2e_tmux send-keys -t e2e n
e2e_wait_for 'end the demo\?'
e2e_tmux send-keys -t e2e n
e2e_wait_for 'ADDRBOOK.+Users.+WHOAMI'
e2e_wait_for "the suite's own menu"
e2e_tmux send-keys -t e2e Escape
e2e_wait_for '^done'

cd "$e2e_dir"
printf 'nuvex 0\nplatgen 0\nscreen file 0\ndeckmask 0\ndemo 0\ntooldeck 0\n' | diff - codes.txt ||
  e2e_fail "exit codes"
cmp src/ONE.TXT dst/ONE.TXT && cmp src/TWO.TXT dst/TWO.TXT || e2e_fail "NUVEX did not copy"
printf '\nshown by a screen file\r\n' | cmp - shown.txt || e2e_fail "the screen file showed other bytes"
iconv -f CP437 -t UTF-8 mask.txt | grep -q "the suite's own menu" ||
  e2e_fail "DECKMASK.COM was not run from the data folder"
echo "installed suite: ok"
