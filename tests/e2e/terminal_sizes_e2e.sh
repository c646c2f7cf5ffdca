#!/usr/bin/env bash
# The menu straight on terminals of other sizes: on a larger one the PC screen is its top-left
# 80 x 25 cells, row for row what an 80 x 25 terminal shows, and nothing outside them; on a
# smaller one the menu says in one line that it needs 80 x 25 and ends without drawing.
bin="$1"
. "$(dirname "$0")/terminal.sh"
export LC_ALL=C.UTF-8  # substrings count characters

menu_screen() {  # edition -> the screen once the menu is up (the clock masked)
  e2e_stop
  e2e_start <<SCRIPT
export PATH="$bin:\$PATH"
unset COMSPEC
clear
$1
echo "rc=\$?"
SCRIPT
  e2e_wait_for 'ADDRBOOK.+Users.+WHOAMI'
  e2e_wait_for 'ADDRess BOOK of Street Talk names'
  e2e_screen | sed -E 's/[0-9]{2}:[0-9]{2}/HH:MM/'
}

for edition in tooldeck tooldeck-plain; do
  e2e_columns=80 e2e_rows=25
  menu_screen "$edition" > "$e2e_dir/screen.txt"  # not in a subshell: it starts the session
  mapfile -t reference < "$e2e_dir/screen.txt"
  e2e_tmux send-keys -t e2e Escape
  e2e_wait_for '^rc=0'
  ((${#reference[@]} == 25)) || e2e_fail "$edition: 80x25 gave ${#reference[@]} rows"
  [[ "${reference[3]}" =~ ADDRBOOK.+Users ]] || e2e_fail "$edition: the bar is not on row 4"

  e2e_columns=120 e2e_rows=40
  menu_screen "$edition" > "$e2e_dir/screen.txt"
  mapfile -t large < "$e2e_dir/screen.txt"
  for ((row = 0; row < 25; ++row)); do
    line="${large[row]}"
    [[ "${line:0:80}" == "${reference[row]:0:80}" ]] ||
      e2e_fail "$edition at 120x40, row $((row + 1)): [${line:0:80}] not [${reference[row]:0:80}]"
    [[ "${line:80}" =~ ^\ *$ ]] || e2e_fail "$edition at 120x40, row $((row + 1)) beyond column 80"
  done
  for ((row = 25; row < 40; ++row)); do
    [[ "${large[row]}" =~ ^\ *$ ]] || e2e_fail "$edition at 120x40: row $((row + 1)) is not blank"
  done
  e2e_tmux send-keys -t e2e Escape
  e2e_wait_for '^rc=0'

  for size in 80x24 60x20; do
    e2e_columns=${size%x*} e2e_rows=${size#*x}
    e2e_stop
    e2e_start <<SCRIPT
export PATH="$bin:\$PATH"
unset COMSPEC
clear
$edition
echo "rc=\$?"
SCRIPT
    e2e_wait_for '^rc='
    e2e_expect_row 1 "${edition^^} needs 80x25: run dosdeck $edition"
    e2e_expect_row 2 "rc=1"
    e2e_screen | grep -q 'ADDRBOOK' && e2e_fail "$edition at $size drew the menu"
  done
  echo "$edition: at its place or refused at every size"
done

# NUVEX's prompt screens are whole screens too; with both filespecs given it draws none.
e2e_columns=60 e2e_rows=20
e2e_stop
e2e_start <<SCRIPT
export PATH="$bin:\$PATH"
clear
nuvex
echo "rc=\$?"
SCRIPT
e2e_wait_for '^rc='
e2e_expect_row 1 "NUVEX needs 80x25: run dosdeck nuvex"
e2e_expect_row 2 "rc=1"
echo "nuvex: refused"
