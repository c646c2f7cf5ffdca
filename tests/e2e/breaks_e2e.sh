#!/usr/bin/env bash
# Breaks that stop work, inside the console host: with BREAK on, Ctrl-C during NUVEX's copy of a
# 2 GB file ends it within half a second, the old target whole and nothing left beside it; TYPE
# of an endless source stops at Ctrl-C, and TYPE of a FIFO no one writes does not wait; PICKYN
# broken off at its key wait shows "^C" and a new line.
bin="$1"
. "$(dirname "$0")/console.sh" "$bin/dosdeck"

hl_scenario <<SCRIPT
export PATH="$bin:\$PATH"
unset COMSPEC
clear
mkdir dst
truncate -s 2G BIG.DAT
printf old > dst/BIG.DAT
touch -d '2020-01-01 10:00' dst/BIG.DAT
printf '@echo off\r\nbreak on\r\nnuvex BIG.DAT dst\r\n' > JOB.BAT
# Tells the key script when the copy is under way, and notes the moment NUVEX has ended.
(
  until pgrep -x nuvex > /dev/null; do sleep 0.01; done
  sleep 0.3
  echo "copy under way"
  while pgrep -x nuvex > /dev/null; do sleep 0.01; done
  date +%s.%N > ended
) &
dosdeck-command /C JOB.BAT
wait
echo "target: \$(cat dst/BIG.DAT); beside it: \$(ls -A dst | tr '\n' ' ')"
SCRIPT
hl_keys <<'KEYS'
wait match ^copy under way
keys C-c
dump sent.screen
wait match Terminate batch job \(Y/N\)\?
type y
wait exit
KEYS
hl_run
grep -q '^target: old; beside it: BIG.DAT *$' "$hl_dir/end" || hl_fail "the old target was not kept whole, alone"
[ -e "$hl_dir/ended" ] || hl_fail "NUVEX's end was not seen"
elapsed=$(echo "$(cat "$hl_dir/ended") - $(stat -c %.9Y "$hl_dir/sent.screen")" | bc -l)
echo "NUVEX ended $elapsed s after Ctrl-C"
(($(echo "$elapsed < 0.5" | bc -l))) || hl_fail "NUVEX ended $elapsed s after Ctrl-C"
echo "NUVEX broken off during a copy: ok"

hl_scenario <<SCRIPT
export PATH="$bin:\$PATH"
unset COMSPEC
clear
ln -s /dev/zero ZERO
mkfifo FIFO
PROMPT='\$G' dosdeck-command
SCRIPT
# Typed ahead: each line runs only once the one before it has ended.
hl_keys <<'KEYS'
wait match ^>$
type type zero > nul
keys Enter C-c
type type fifo
keys Enter
type exit
keys Enter
wait exit
KEYS
hl_run
((hl_rc == 0)) || hl_fail "dosdeck's exit code $hl_rc"
grep -q '^>exit' "$hl_dir/end" || hl_fail "the interpreter did not come back to its prompt"
echo "TYPE of an endless source and of a FIFO: ok"

hl_scenario <<SCRIPT
export PATH="$bin:\$PATH"
clear
pickyn 3 5
echo "rc=\$?"
SCRIPT
hl_keys <<'KEYS'
wait screen ║ Yes ║
keys C-c
wait match ^rc=
KEYS
hl_run
awk '/\^C *$/ { shown = NR } /^rc=130/ && shown == NR - 1 { found = 1 } END { exit !found }' \
  "$hl_dir/end" || hl_fail "no ^C and a new line before the shell's next line"
echo "PICKYN broken off: ok"
