#!/usr/bin/env bash
# TOOLDECK in a real terminal (direct mode): a break by Ctrl-C or a signal gives the user's
# screen back, and a Ctrl-C meant for a runaway program it started stops that program only. Both
# editions' tasks and keys run inside the console host
# (tooldeck_console_e2e.sh).
bin="$1"
. "$(dirname "$0")/terminal.sh"

# A break in the ANSI edition, by Ctrl-C or by a signal sent to it, gives the user's screen back
# (the menu leaves the terminal's alternate screen), and the shell sees the end it was given.
for ending in C-c TERM HUP INT; do
  e2e_stop
  e2e_start <<SCRIPT
export PATH="$bin:\$PATH"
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

# A runaway .COM started from the menu stops at once on Ctrl-C, as at the prompt: USERS.COM
# prints "looping" and jumps to itself, calling nothing. It is broken off before any step budget
# runs out, the task goes on to its pause, and the menu is not broken off with it.
e2e_stop
printf '\xB4\x09\xBA\x09\x01\xCD\x21\xEB\xFElooping$' > "$e2e_dir/USERS.COM"
e2e_start <<SCRIPT
export PATH="$bin:\$PATH"
unset COMSPEC
tooldeck
echo "rc=\$?"
SCRIPT
e2e_wait_for 'ADDRBOOK.+Users.+WHOAMI'
e2e_tmux send-keys -t e2e u
e2e_wait_for 'looping'
e2e_tmux send-keys -t e2e C-c
e2e_wait_for 'Pressing any letter branches to that menu choice'
e2e_screen | grep -q 'looping\^C' || e2e_fail "the looping program was not broken off"
e2e_screen | grep -q 'still running after' && e2e_fail "the program ran until its step budget ran out"
e2e_tmux send-keys -t e2e Escape
e2e_wait_for '^rc=0'
echo "a looping program breaks off on Ctrl-C"
