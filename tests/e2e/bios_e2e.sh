#!/usr/bin/env bash
# The suite's programs inside the console host, headless, through its BIOS: a key pressed
# while PICKYN's usage waits is the next PICKYN's key; rows inserted and deleted by DOS output
# move as the console driver moves them anywhere; a .COM program reading the keyboard through
# the BIOS gets Ctrl-C as the word 2E03h, not a break; a frame drawn over coloured cells keeps
# their colours; TOOLDECK's ANSI edition gives back the exact cells, colours and blink on Esc.
inside_options=--attributes
. "$(dirname "$0")/inside.sh" "$1"

# The first PICKYN only looks at the keys (they cut its wait short); the second reads them.
inside 'wait screen Unable to verify\nkeys Right Enter\nwait screen rc=\n' \
  'pickyn; pickyn 3 5; echo; echo rc=$?; sleep 0.2'
grep -q '^rc=0' screen || fail "the second PICKYN did not end with 0"
[ -e NO.NO ] && [ ! -e YES.YES ] || fail "the keys typed during the wait did not answer No"
echo "type-ahead across programs: ok"

# The interpreter's TYPE of rows, then a row insertion or deletion at row 2: its DOS output
# reaches the same console driver as a program's drawing, so the rows below move.
for case in '2L one,,,two,three,four' 'M one,three,four' '3M one'; do
  shift_final="${case% *}" want="${case#* }"
  printf 'one\r\ntwo\r\nthree\r\nfour\033[2;1H\033[%s' "$shift_final" > SHIFT.TXT
  inside 'wait exit\n' "printf '\\033[2J'; dosdeck-command /C type shift.txt"
  got="$(sed -n 1,6p screen | sed 's/ *$//' | paste -sd, | sed 's/,*$//')"
  [ "$got" = "$want" ] || fail "ESC[$shift_final: the rows are [$got], not [$want]"
done
echo "rows moved by DOS output: ok"

# Row 3 holds text on blue; the frame's side crosses it at column 5.
inside 'wait screen rc=\n' \
  'printf "\033[2J\033[3;1H\033[44mblue blue blue blue blue blue\033[0m"; framlo 2 5 5 20 d;
   printf "\033[10;1Hrc=\$?"; sleep 0.2'
[ "$(sed -n 3p screen)" = "blue║blue blue blue║blue blue" ] || fail "row 3: $(sed -n 3p screen)"
# Attributes follow the 25 rows of text, two hexadecimal digits a cell.
row3="$(sed -n 28p screen)"
[ "${row3:0:58}" = "$(printf '17%.0s' $(seq 29))" ] || fail "row 3's colours: ${row3:0:58}"
echo "frame over colours: ok"

# The menu's exit box is drawn after the screen is back, at the cursor; the rest must be exact.
inside 'wait screen MARK\ndump attributes before\nwait screen ADDRess BOOK\nkeys Escape\nwait screen DONE\ndump attributes after\n' \
  'printf "\033[2J\033[12;8H\033[42mgreen\033[0m";
   printf "\033[2;3H\033[1;33;41mMARK colours\033[0m plain \033[5;36mblink\033[0m";
   sleep 0.5; tooldeck; printf "\033[20;1HDONE"; sleep 0.2'
grep -q 'ADDRess BOOK' before && fail "the screen before the menu was taken too late"
for r in 1 $(seq 7 19) $(seq 21 25); do
  [ "$(sed -n "${r}p" before)" = "$(sed -n "${r}p" after)" ] || fail "row $r not restored"
  a=$((r + 25))
  [ "$(sed -n "${a}p" before)" = "$(sed -n "${a}p" after)" ] || fail "row $r's colours not restored"
done
[ "$(sed -n 2p after | cut -c1-26)" = "  MARK colours plain blink" ] || fail "row 2: $(sed -n 2p after)"
[ "$(sed -n 27p after | cut -c1-52)" = "$(sed -n 27p before | cut -c1-52)" ] ||
  fail "row 2's colours not restored"
grep -q '^07070707070707272727272707' <(sed -n 37p after) || fail "the green cells lost their colour"
echo "menu restores the screen: ok"

# KEYS.COM: prints READY, reads a key through INT 16h and says whether it was the word 2E03h.
printf '\xB4\x09\xBA\x1C\x01\xCD\x21\xB4\x00\xCD\x16\xBA\x24\x01\x3D\x03\x2E\x74\x03\xBA\x2F\x01\xB4\x09\xCD\x21\xCD\x20READY\r\n$GOT 2E03\r\n$OTHER\r\n$' > KEYS.COM
inside 'wait screen READY\nkeys C-c\nwait screen rc=\n' \
  'dosdeck-command /C KEYS.COM; echo rc=$?; sleep 0.2'
grep -q '^GOT 2E03' screen || fail "Ctrl-C through INT 16h: $(grep -A1 READY screen | tr '\n' ' ')"
grep -q '^rc=0' screen || fail "the .COM program read Ctrl-C through INT 16h and was broken off"
echo "Ctrl-C through the BIOS keyboard: ok"
