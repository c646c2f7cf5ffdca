#!/usr/bin/env bash
# dosdeck itself in a real terminal: the menu inside it at 80x25, 80x24, 120x40 and 60x20. At
# 80x25 and larger every row of the PC screen is where it belongs and nothing else is drawn;
# smaller, the rows and columns the hint names are exactly that part of the screen. The same
# screen taken headless is the reference. Esc ends the menu and dosdeck with it, the terminal's
# settings and main screen given back; so do a SIGTERM to dosdeck and a kill of its command.
bin="$1"
. "$(dirname "$0")/terminal.sh"

# Columns are counted in characters.
export LC_ALL=C.UTF-8
# The menu's clock ticks: rows are compared with its time blanked out.
no_clock() { sed -E 's/[0-9]{2}:[0-9]{2}/HH:MM/g'; }

printf 'wait screen ADDRBOOK\nwait screen ADDRess BOOK\ndump reference\nkeys Escape\nwait exit\n' \
  > "$e2e_dir/reference.keys"
(cd "$e2e_dir" && PATH="$bin:$PATH" "$bin/dosdeck" --headless --script reference.keys tooldeck \
  > /dev/null) || { echo "FAIL: the headless reference run"; exit 1; }
reference_row() { sed -n "${1}p" "$e2e_dir/reference" | no_clock; }

# After dosdeck has ended: its exit code, the terminal's settings and its main screen back.
expect_given_back() {
  e2e_wait_for '^rc='
  e2e_screen | grep -q "^rc=$2\$" || e2e_fail "$1: exit code"
  e2e_screen | grep -q '^terminal settings kept$' || e2e_fail "$1: terminal settings"
  e2e_screen | grep -q 'ADDRBOOK' && e2e_fail "$1: the menu stayed on the screen"
  echo "$1: ok"
}

for size in 80x25 120x40 80x24 60x20; do
  e2e_columns="${size%x*}" e2e_rows="${size#*x}"
  e2e_stop
  e2e_start <<SCRIPT
export PATH="$bin:\$PATH"
before=\$(stty -g)
dosdeck tooldeck
rc=\$?
[ "\$before" = "\$(stty -g)" ] && echo "terminal settings kept"
echo "rc=\$rc"
SCRIPT
  e2e_wait_for 'ADDRess BOOK'
  if ((e2e_columns >= 80 && e2e_rows >= 25)); then
    for r in $(seq 1 25); do
      got="$(e2e_row "$r" | no_clock)"
      want="$(reference_row "$r" | sed 's/ *$//')"
      [[ "$got" == "$want" ]] || e2e_fail "$size row $r: expected [$want] got [$got]"
    done
    for r in $(seq 26 "$e2e_rows"); do
      [[ -z "$(e2e_row "$r")" ]] || e2e_fail "$size: row $r is drawn on"
    done
  else
    hint="$(e2e_row "$e2e_rows")"
    [[ "$hint" =~ rows\ ([0-9]+)-([0-9]+)\ cols\ ([0-9]+)-([0-9]+) ]] ||
      e2e_fail "$size: no hint on the last row: [$hint]"
    top=${BASH_REMATCH[1]} bottom=${BASH_REMATCH[2]} left=${BASH_REMATCH[3]} right=${BASH_REMATCH[4]}
    ((bottom - top + 1 == e2e_rows - 1 && right - left + 1 == (e2e_columns < 80 ? e2e_columns : 80))) ||
      e2e_fail "$size: the hint names a view of the wrong size: [$hint]"
    for r in $(seq "$top" "$bottom"); do
      got="$(e2e_row $((r - top + 1)) | no_clock)"
      want="$(reference_row "$r")"
      want="${want:left-1:right-left+1}"
      want="${want%"${want##*[! ]}"}"
      [[ "$got" == "$want" ]] || e2e_fail "$size screen row $r: expected [$want] got [$got]"
    done
  fi
  e2e_tmux send-keys -t e2e Escape
  expect_given_back "$size" 0
done

# Ended from outside: a SIGTERM to dosdeck, or its command killed.
e2e_columns=80 e2e_rows=25
for ending in host command; do
  e2e_stop
  e2e_start <<SCRIPT
export PATH="$bin:\$PATH"
before=\$(stty -g)
dosdeck bash -c 'echo \$PPID > host.pid; echo \$\$ > command.pid; exec tooldeck'
rc=\$?
[ "\$before" = "\$(stty -g)" ] && echo "terminal settings kept"
echo "rc=\$rc"
SCRIPT
  e2e_wait_for 'ADDRess BOOK'
  if [ "$ending" = host ]; then
    kill -TERM "$(cat "$e2e_dir/host.pid")"
    want=143
  else
    kill -KILL "$(cat "$e2e_dir/command.pid")"
    want=137
  fi
  expect_given_back "$ending ended" "$want"
done

# The bell reaches the user's terminal as a sound: once for one bell, and a run of bells is cut
# to three a frame (a flood of them stays short). `script` gives dosdeck a terminal of its own.
bells=$(cd "$e2e_dir" && script -q -c \
  "'$bin/dosdeck' sh -c 'printf \"\\a\"; sleep 0.3; printf \"\\a\\a\\a\\a\\a\"; sleep 0.3'" \
  /dev/null < /dev/null | tr -cd '\a' | wc -c)
[ "$bells" -eq 4 ] || e2e_fail "bells rung: $bells, not 1 + 3"
echo "bells: ok"

# Ended by a signal when headless, dosdeck still takes its socket's folder away with it.
sockets="$e2e_dir/sockets"
mkdir -p "$sockets"
XDG_RUNTIME_DIR="$sockets" "$bin/dosdeck" --headless sh -c 'sleep 30' > /dev/null &
host=$!
for _ in $(seq 100); do [ -n "$(ls -A "$sockets")" ] && break; sleep 0.05; done
[ -n "$(ls -A "$sockets")" ] || e2e_fail "headless: no socket folder in XDG_RUNTIME_DIR"
kill -TERM "$host"
wait "$host"
rc=$?
[ "$rc" = 143 ] || e2e_fail "headless SIGTERM: exit code $rc"
[ -z "$(ls -A "$sockets")" ] || e2e_fail "headless SIGTERM left $(ls "$sockets") behind"
echo "headless signal: ok"
