#!/usr/bin/env bash
# TOOLDECK in a real terminal (direct mode): a break by Ctrl-C or a signal gives the user's
# screen back. Both editions' tasks and keys run inside the console host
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
