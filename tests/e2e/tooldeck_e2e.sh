#!/usr/bin/env bash
# TOOLDECK in a real terminal, both editions, with host stand-ins for the outside programs:
# move the highlight, run a task that pauses, leave with Esc during the pause, exit code 0; the
# ANSI edition gives back the screen from before it started.
bin="$1"
. "$(dirname "$0")/terminal.sh"

mkdir -p "$e2e_dir/stubs"
printf '#!/bin/sh\necho "I am the stand-in for whoami"\n' > "$e2e_dir/stubs/whoami"
printf '#!/bin/sh\necho "the stand-in server"\n' > "$e2e_dir/stubs/whatz"
chmod +x "$e2e_dir/stubs/"*

for edition in tooldeck tooldeck-plain; do
  e2e_stop
  e2e_start <<SCRIPT
export PATH="$bin:\$PWD/stubs:\$PATH"
unset COMSPEC
clear
echo "before the menu"
echo "a second line"
$edition
rc=\$?
echo
echo "rc=\$rc"
SCRIPT
  e2e_wait_for 'ADDRBOOK.+Users.+WHOAMI'
  e2e_wait_for 'ADDRess BOOK of Street Talk names'
  e2e_tmux send-keys -t e2e Right
  e2e_wait_for 'Users currently logged onto the VINES network'
  e2e_tmux send-keys -t e2e w
  e2e_wait_for 'Pressing any letter branches to that menu choice'
  e2e_screen | grep -q 'I am the stand-in for whoami' || e2e_fail "WHOAMI did not run"
  e2e_screen | grep -q 'the stand-in server' || e2e_fail "WHATZ did not run"
  # The menu's own lines go on below what the started programs printed, never over it.
  stand_in_row=$(e2e_screen | grep -n 'the stand-in server' | cut -d: -f1)
  pause_row=$(e2e_screen | grep -n 'Wait 60 seconds' | cut -d: -f1)
  ((stand_in_row < pause_row)) || e2e_fail "the pause lines overwrote the started programs' output"
  e2e_tmux send-keys -t e2e Escape
  e2e_wait_for '^rc='
  if [ "$edition" = tooldeck ]; then
    e2e_expect_row 1 "before the menu"
    e2e_expect_row 2 "a second line"
    e2e_expect_row 4 "    ║ Type:     TOOLDECK        ««« ««« ««« ««« {to reenter menu program} ║"
  else
    e2e_expect_row 2 "    ║ Type:     TOOLDECK        ««« ««« ««« ««« {to reenter menu program} ║"
  fi
  e2e_screen | grep -q '^rc=0$' || e2e_fail "exit code"
  echo "$edition: ok"
done

# A break in the ANSI edition, by Ctrl-C or by a signal sent to it, gives the user's screen back
# (the menu leaves the terminal's alternate screen), and the shell sees the end it was given.
for ending in C-c TERM HUP INT; do
  e2e_stop
  e2e_start <<SCRIPT
export PATH="$bin:\$PWD/stubs:\$PATH"
unset COMSPEC
clear
echo "before the menu"
bash -c 'echo \$\$ > menu.pid; exec tooldeck'
echo "rc=\$?"
SCRIPT
  e2e_wait_for 'ADDRBOOK.+Users.+WHOAMI'
  if [ "$ending" = C-c ]; then
    e2e_tmux send-keys -t e2e C-c
  else
    kill -s "$ending" "$(cat "$e2e_dir/menu.pid")"
  fi
  e2e_wait_for '^rc='
  e2e_expect_row 1 "before the menu"
  e2e_screen | grep -q 'ADDRBOOK' && e2e_fail "$ending: the menu stayed on the screen"
  echo "$ending: the user's screen is back"
done
