#!/usr/bin/env bash
# GRABKEEP's capture when things go wrong, inside the console host, headless: a capture file
# that cannot be written (its folder missing, or the file read-only) gives the failure signal
# (two bells) instead of the capture's one bell, keeps what the file held, and the next capture
# once the fault is mended works; a capture while the foreground program floods its terminal
# completes with one frozen screen; a resident copy killed with -9 is forgotten by the host,
# whose hot key then reaches the foreground program and whose identification is free again; a
# pop-up the host gave up on (the copy stopped, three bells) is never made when the copy goes on.
. "$(dirname "$0")/inside.sh" "$1"
# The copy is the grabkeep process of this host that is still there after its install ended.
find_copy='for comm in $(grep -lsx grabkeep /proc/[0-9]*/comm); do
     p=${comm%/comm}; p=${p#/proc/}
     tr "\0" "\n" < /proc/$p/environ 2> /dev/null | grep -qxF "DOSDECK_BIOS=$DOSDECK_BIOS" && copy=$p
   done'
count() { if [ -e "$1" ]; then wc -l < "$1"; else echo 0; fi; }

# name|made before the install|the mend before the second pop-up|lines the file holds at the end
cases=(
  "nodir/cap.txt|:|mkdir nodir|25"
  "ro.txt|printf 'kept\\r\\n' > ro.txt; chmod a-w ro.txt|chmod u+w ro.txt|26"
)
for case in "${cases[@]}"; do
  IFS='|' read -r name before mend lines <<< "$case"
  rm -rf nodir
  # The failed pop-up's two bells, then (after the mend) the next one's one bell: three in all.
  inside 'timeout 10\nwait screen ASKED\nwait bells 2\nkeys go Enter\nwait screen MENDED\nwait bells 3\n' \
    "$before; grabkeep $name > /dev/null; grabkeep popup; echo ASKED; read -r go;
     [ -e nodir ] && echo FOLDER MADE; $mend; grabkeep popup;
     until [ \$(wc -l < $name 2> /dev/null || echo 0) -ge $lines ]; do sleep 0.02; done; echo MENDED; sleep 0.1"
  grep -q 'FOLDER MADE' screen && fail "$name: the failed capture made the folder"
  [ "$(count "$name")" = "$lines" ] || fail "$name: $(count "$name") lines, not $lines"
  if [ "$lines" = 26 ]; then
    [ "$(head -1 "$name")" = $'kept\r' ] || fail "$name: what the file held did not stay first"
  fi
done
echo "a capture file that cannot be written: ok"

# The foreground floods: the capture's 25 rows are a screen as it stood, numbers one after the
# other, the last row empty or the start of the next number; and the foreground was stopped for
# the capture (the shell hears the signal that lets it go on).
inside 'timeout 10\nwait match ^[0-9]{5,}$\nkeys \x1b0\nwait screen CAUGHT\nwait bells 1\n' \
  'trap ": >> went-on" CONT; grabkeep flood.txt > /dev/null; seq 1 100000000 &
   until [ -s flood.txt ] && [ $(wc -l < flood.txt) -ge 25 ]; do sleep 0.02; done;
   kill $!; echo; echo CAUGHT; sleep 0.2'
[ "$(count flood.txt)" = 25 ] || fail "the capture during a flood is $(count flood.txt) lines"
tr -d '\r' < flood.txt | awk '
  NR < 25 { if ($0 !~ /^[0-9]+$/ || (NR > 1 && $0 != previous + 1)) bad = 1; previous = $0 }
  NR == 25 { if ($0 != "" && index((previous + 1) "", $0) != 1) bad = 1 }
  END { exit bad }' || fail "the capture during a flood is not one screen: $(tr -d '\r' < flood.txt | tr '\n' ' ')"
[ -e went-on ] || fail "the foreground was not stopped for the capture"
echo "capture during a flood: ok"

inside 'timeout 10\nwait screen KILLED\nkeys \x1b0 x Enter\nwait screen GOT\n' \
  'grabkeep cap.txt > /dev/null;
   '"$find_copy"'
   kill -9 "$copy" || echo NO COPY
   while grep -qs "^State:[^Z]*$" /proc/$copy/status; do sleep 0.02; done; echo KILLED;
   read -r line; printf "%s" "$line" | od -c | head -1; echo GOT;
   grabkeep again.txt > /dev/null; echo rc=$?; sleep 0.1'
grep -q 'NO COPY' screen && fail "no resident copy to kill"
grep -q '033   0   x' screen || fail "the hot key of a killed copy did not reach the program"
grep -q 'redirected to again.txt' screen || fail "the identification of a killed copy is not free"
grep -q '^rc=0$' screen || fail "the install after the kill did not end with 0"
[ ! -e cap.txt ] || fail "the killed copy captured"
echo "a copy killed with -9: ok"

# The copy is stopped while it waits for its order: the hot key's pop-up is given up (three
# bells) and the foreground goes on. Let go again, the copy reads the stale order and makes no
# capture; the next pop-up it is asked for is made as usual.
inside 'timeout 15\nwait screen STOPPED\nkeys \x1b0\nwait bells 3\ntype go\nkeys Enter\nwait screen CAUGHT\nwait bells 4\n' \
  'grabkeep late.txt > /dev/null;
   '"$find_copy"'
   kill -STOP "$copy" || echo NO COPY; echo STOPPED; read -r go;
   kill -CONT "$copy"; sleep 1; [ -e late.txt ] && echo MADE LATE;
   grabkeep popup > /dev/null;
   until [ -s late.txt ] && [ $(wc -l < late.txt) -ge 25 ]; do sleep 0.02; done; echo CAUGHT; sleep 0.2'
grep -q 'NO COPY' screen && fail "no resident copy to stop"
grep -q 'MADE LATE' screen && fail "the pop-up given up on was made when the copy went on"
[ "$(count late.txt)" = 25 ] || fail "the capture after a given-up pop-up is $(count late.txt) lines"
echo "a pop-up given up on stays undone: ok"
