#!/usr/bin/env bash
# dosdeck's recordings and pictures: a headless run recorded with --record is read back by
# asciinema (Debian's) to the same last screen the run dumped; a run in a real terminal records
# that terminal's size and what was drawn, and never a key; `wait still` holds a script until a
# program has finished drawing; --png draws the last screen.
bin="$1"
. "$(dirname "$0")/terminal.sh"
export LC_ALL=C.UTF-8

# The screen a program draws in many writes, a tenth of a second apart: only a wait for the
# screen to stand still sees all of it.
cat > "$e2e_dir/scenario.sh" <<'SCRIPT'
clear
framlo 2 2 8 40 d
printf '\033[4;5H\033[1;33;44m colours \033[0m\033[10;1H'
for i in 1 2 3 4 5 6; do echo "line $i"; sleep 0.1; done
pickyn-level 18 20
echo "rc=$?"
SCRIPT
printf 'wait screen line 1\nwait still 0.4\ndump still.screen\nwait match Yes.+No!\nkeys Right Enter\nwait exit\n' \
  > "$e2e_dir/keys"
(cd "$e2e_dir" && PATH="$bin:$PATH" "$bin/dosdeck" --headless --script keys --dump end.screen \
  --png end.png --record run.cast bash --norc --noprofile scenario.sh) ||
  { echo "FAIL: the recorded headless run ended with $?"; exit 1; }
grep -qx 'line 6' "$e2e_dir/still.screen" || { echo "FAIL: wait still did not wait"; cat "$e2e_dir/still.screen"; exit 1; }
grep -q 'rc=1$' "$e2e_dir/end.screen" || { echo "FAIL: the run's last screen"; cat "$e2e_dir/end.screen"; exit 1; }
[ "$(head -c 8 "$e2e_dir/end.png" | od -An -tx1 | tr -d ' \n')" = 89504e470d0a1a0a ] ||
  { echo "FAIL: --png wrote no PNG file"; exit 1; }
head -1 "$e2e_dir/run.cast" | grep -qE '^\{"version":2,"width":80,"height":25,"timestamp":[0-9]+\}$' ||
  { echo "FAIL: the headless recording's header: $(head -1 "$e2e_dir/run.cast")"; exit 1; }
echo "headless run recorded: ok"

if command -v asciinema > /dev/null; then
  e2e_start <<'SCRIPT'
asciinema cat run.cast
SCRIPT
  e2e_wait_for 'rc=1$'
  sed 's/ *$//' "$e2e_dir/end.screen" > "$e2e_dir/expected"
  e2e_screen | sed 's/ *$//' > "$e2e_dir/replayed"
  diff "$e2e_dir/expected" "$e2e_dir/replayed" || e2e_fail "asciinema cat does not give the last screen"
  echo "asciinema cat replays the last screen: ok"
else
  echo "SKIP: asciinema is not installed; the replay is not checked"
fi

# In a real terminal of 100 x 30: its size in the header, the alternate screen and the frame
# in the output, and a secret typed with the echo off nowhere in the file.
e2e_columns=100 e2e_rows=30 e2e_start <<SCRIPT
"$bin/dosdeck" --record term.cast bash --norc --noprofile -c 'framlo 2 2 5 20 d; read -r -s secret; echo "read=\${#secret}"; sleep 0.3'
echo "rc=\$?"
SCRIPT
e2e_wait_for '╚'
e2e_tmux send-keys -t e2e 'hunter2' Enter
e2e_wait_for '^rc=0'
cast="$e2e_dir/term.cast"
head -1 "$cast" | grep -qE '^\{"version":2,"width":100,"height":30,"timestamp":[0-9]+\}$' ||
  e2e_fail "the terminal recording's header: $(head -1 "$cast")"
tail -n +2 "$cast" | grep -vqE '^\[[0-9]+\.[0-9]{6}, "[or]", ".*"\]$' && e2e_fail "a line that is not an output event"
grep -q 'hunter2' "$cast" && e2e_fail "a key typed is in the recording"
grep -qF '\u001b[?1049h' "$cast" || e2e_fail "no alternate screen in the recording"
grep -qF '╔' "$cast" || e2e_fail "no frame in the recording"
grep -qF 'read=7' "$cast" || e2e_fail "the program's last output is not in the recording"
echo "terminal run recorded, keys not: ok"
