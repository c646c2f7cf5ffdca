#!/usr/bin/env bash
# GRABKEEP inside the console host, headless: an install stays resident, Alt-0 appends exactly
# the 25 rows of the screen to the capture file in the folder current at the capture, a second
# press appends them again, and DISABLE hands the key to the foreground program. An UNLOAD in a
# batch file leaves the copy resident until the next prompt; a pop-up asked for while disabled
# waits for ENABLE; either edition answers the other's control words and refuses to install over
# it; the Ctrl-C edition captures on Ctrl-C until DISABLE gives the break back; and another
# program of the resident kit on Alt-0's scan code makes the install end with exit code 2.
# The second argument is that other program.
kit_holder="$(cd "$(dirname "$2")" && pwd)/$(basename "$2")"
. "$(dirname "$0")/inside.sh" "$1"
# The file's lines without their CR LF, as the dump shows the rows.
lines() { tr -d '\r' < "$1"; }
count() { if [ -e "$1" ]; then wc -l < "$1"; else echo 0; fi; }

mkdir later
inside 'wait screen READY\ndump before\nkeys \x1b0\nwait screen ONE\ndump second\nkeys \x1b0\nwait screen TWO\n' \
  'grabkeep cap.txt; echo "  inner   blanks  "; cd later; echo READY;
   until [ -s cap.txt ]; do sleep 0.02; done; echo ONE;
   until [ "$(wc -l < cap.txt)" -ge 50 ]; do sleep 0.02; done; echo TWO; sleep 0.2'
[ ! -e cap.txt ] || fail "the capture went to the folder of the install"
[ "$(wc -l < later/cap.txt)" = 50 ] || fail "two captures are not 50 lines: $(wc -l < later/cap.txt)"
head -c 2 <(tail -c 2 later/cap.txt) | od -An -c | grep -q '\\r  \\n' || fail "lines do not end CR LF"
diff <(lines later/cap.txt | head -25) <(head -25 before) || fail "the first capture is not the screen"
diff <(lines later/cap.txt | tail -25) <(head -25 second) || fail "the second capture is not the screen"
echo "captures on Alt-0: ok"

inside 'wait screen READY\nkeys \x1b0 x Enter\nwait screen GOT\n' \
  'grabkeep cap2.txt > /dev/null; grabkeep disable; grabkeep d; echo READY; read -r line; printf "%s" "$line" | od -c | head -1; echo GOT; sleep 0.3'
[ "$(grep -c 'DISABLED' screen)" = 2 ] || fail "not two DISABLED messages"
[ ! -e cap2.txt ] || fail "a disabled copy captured"
grep -q '033   0   x' screen || fail "the key did not reach the program: $(grep -n 0000000 screen)"
echo "disabled copy passes the key: ok"

# At the DOS prompt: the UNLOAD is done when the interpreter next waits for a command, so the
# install right after it in the batch file still finds the copy; after the prompt a new install
# takes the hot key, and the old copy captures nothing more.
printf '@echo off\r\ngrabkeep unload\r\ngrabkeep\r\nif errorlevel 1 echo REFUSED\r\necho BATCH DONE\r\n' > AGAIN.BAT
# Each install is followed by a line typed ahead whose echo shows when the install has ended.
inside 'timeout 10\nwait match >$\ntype grabkeep old.txt\nkeys Enter\ntype echo ONE\nkeys Enter\nwait match ^ONE$\n'\
'type again\nkeys Enter\nwait screen BATCH DONE\ntype grabkeep new.txt\nkeys Enter\ntype echo TWO\nkeys Enter\n'\
'wait match ^TWO$\nkeys \x1b0\nwait bells 1\ntype exit\nkeys Enter\nwait exit\n' \
  dosdeck-command
grep -q '^The screen capture TSR has been UNLOADED\.$' screen || fail "no UNLOADED message"
grep -q '^The screen capture TSR program has already been installed\.$' screen ||
  fail "the install in the batch file did not find the unloading copy"
grep -q 'REFUSED' screen && fail "the install in the batch file did not end with exit code 0"
grep -q 'What is the file name' screen && fail "the install in the batch file asked for a name"
[ "$(count new.txt)" = 25 ] || fail "the new copy's capture is not 25 lines: $(count new.txt)"
[ ! -e old.txt ] || fail "the unloaded copy captured"
echo "unload completes at the next prompt: ok"

# A pop-up asked for while disabled waits for ENABLE, then gives one capture (one bell, 25
# lines); the editions answer each other's control words and refuse to install over each other.
for pair in "grabkeep grabkeep-ctrlc" "grabkeep-ctrlc grabkeep"; do
  read -r resident other <<< "$pair"
  rm -f cap.txt other.txt
  inside 'timeout 10\nwait screen ASKED\nwait bells 0\nwait screen DONE\nwait bells 1\n' \
    "$resident cap.txt > /dev/null; $other other.txt; echo rc=\$?; $other disable; $other popup; sleep 0.3;
     echo ASKED; $other enable; until [ -s cap.txt ] && [ \$(wc -l < cap.txt) -ge 25 ]; do sleep 0.02; done;
     sleep 0.3; echo DONE; sleep 0.1"
  grep -q '^The screen capture TSR program has already been installed\.$' screen ||
    fail "$other installed over $resident"
  grep -q '^rc=0$' screen || fail "$other's refused install did not end with 0"
  grep -q 'redirected to other.txt' screen && fail "$other printed its notice over $resident"
  grep -q '^The screen capture TSR has been DISABLED\.$' screen || fail "$other did not disable $resident"
  grep -q '^The screen capture TSR has been ENABLED\.$' screen || fail "$other did not enable $resident"
  [ "$(count cap.txt)" = 25 ] || fail "$resident after $other popup and enable: $(count cap.txt) lines"
  [ ! -e other.txt ] || fail "a capture went to $other's file"
done
echo "pop-up waits for enable; editions answer each other: ok"

# The Ctrl-C edition, its file name typed (a line of three refused, then one taken): while
# enabled, Ctrl-C captures and the program does not see it, but Ctrl-Break still breaks; after
# DISABLE Ctrl-C is the break again.
inside 'timeout 10\nwait screen appended to?\ntype ab \nkeys Enter\nwait screen Filename must exceed\ntype ctrlc.txt\nkeys Enter\n'\
'wait screen READY\nkeys C-c\nwait screen CAPTURED\nwait bells 1\nkeys C-\\\nwait screen BREAK\n'\
'wait screen AGAIN\nkeys C-c\nwait exit\n' \
  'trap "echo BROKE; : > broke" INT; grabkeep-ctrlc; echo READY;
   until [ -s ctrlc.txt ] && [ $(wc -l < ctrlc.txt) -ge 25 ]; do sleep 0.02; done; echo CAPTURED;
   until [ -e broke ]; do sleep 0.02; done; rm broke; echo BREAK; grabkeep-ctrlc disable; echo AGAIN; until [ -e broke ]; do sleep 0.02; done; sleep 0.1'
[ "$(grep -c '^What is the file name you want the screens appended to?$' screen)" = 2 ] ||
  fail "the question was not asked again after a short name"
grep -q '^All screens toggled with Ctrl-C are redirected to ctrlc.txt\.$' screen ||
  fail "the typed name is not the capture file's"
[ "$(count ctrlc.txt)" = 25 ] || fail "Ctrl-C captured $(count ctrlc.txt) lines"
[ "$(grep -o -e CAPTURED -e BROKE -e AGAIN screen | tr "\n" " ")" = "CAPTURED BROKE AGAIN BROKE " ] ||
  fail "the breaks came otherwise than by Ctrl-Break while enabled and Ctrl-C after DISABLE"
echo "Ctrl-C edition: ok"

# Another program of the kit holds scan code 11 (with Ctrl): GRABKEEP's install prints its
# notice and ends with 2, and nothing of GRABKEEP stays resident.
inside 'timeout 10\nwait screen END\n' \
  "'$kit_holder'; echo holder=\$?; grabkeep cap.txt; echo rc=\$?; grabkeep disable; echo END; sleep 0.1"
grep -q '^holder=0$' screen || fail "the other kit program did not go resident"
grep -q '^Installing screen capture program\.$' screen || fail "no install notice"
grep -q '^rc=2$' screen || fail "the install over a held scan code did not end with 2"
grep -q "^The screen capture TSR hasn't been installed yet\.$" screen ||
  fail "a refused install left a copy resident"
echo "scan code held by another kit program: ok"
