#!/usr/bin/env bash
# GRABKEEP inside the console host, headless: an install stays resident, Alt-0 appends exactly
# the 25 rows of the screen to the capture file in the folder current at the capture, a second
# press appends them again, and DISABLE hands the key to the foreground program.
. "$(dirname "$0")/inside.sh" "$1"
# The file's lines without their CR LF, as the dump shows the rows.
lines() { tr -d '\r' < "$1"; }

mkdir later
inside 'wait screen READY\ndump before\nkeys \x1b0\nwait screen ONE\ndump second\nkeys \x1b0\nwait screen TWO\n' \
  'grabkeep cap.txt; echo "  inner   blanks  "; echo READY; cd later;
   until [ -s cap.txt ]; do sleep 0.02; done; echo ONE;
   until [ "$(wc -l < cap.txt)" -ge 50 ]; do sleep 0.02; done; echo TWO; sleep 0.2'
[ ! -e cap.txt ] || fail "the capture went to the folder of the install"
[ "$(wc -l < later/cap.txt)" = 50 ] || fail "two captures are not 50 lines: $(wc -l < later/cap.txt)"
head -c 2 <(tail -c 2 later/cap.txt) | od -An -c | grep -q '\\r  \\n' || fail "lines do not end CR LF"
diff <(lines later/cap.txt | head -25) <(head -25 before) || fail "the first capture is not the screen"
diff <(lines later/cap.txt | tail -25) <(head -25 second) || fail "the second capture is not the screen"
echo "captures on Alt-0: ok"

inside 'wait screen READY\nkeys \x1b0 x Enter\nwait screen GOT\n' \
  'grabkeep cap2.txt > /dev/null; grabkeep disable; echo READY; read -r line; printf "%s" "$line" | od -c | head -1; echo GOT; sleep 0.3'
grep -q 'DISABLED' screen || fail "no DISABLED message"
[ ! -e cap2.txt ] || fail "a disabled copy captured"
grep -q '033   0   x' screen || fail "the key did not reach the program: $(grep -n 0000000 screen)"
echo "disabled copy passes the key: ok"

