#!/usr/bin/env bash
# The programs as a script or cron runs them: no terminal at all (a session of their own, input
# from /dev/null), so what they would show has to reach standard error as plain text lines;
# and answers fed through a pipe, one per line.
set -eu
bin="$1"
dir="$(mktemp -d)"
trap 'rm -rf "$dir"' EXIT
cd "$dir"
fail() { echo "FAIL: $*"; [ -e err.txt ] && cat -A err.txt | head -20; exit 1; }
detached() { setsid -w "$@" < /dev/null 2> err.txt; }

detached "$bin/framlo" || fail "FRAMLO's usage ended with $?"
grep -qx ' SYNTAX---:  FRAMLO #r1 #c1 #r2 #c2 \[S\]/\[D\]' err.txt || fail "no FRAMLO usage line"
grep -q $'\x1b' err.txt && fail "cursor moves or colours in the text lines"

# A frame drawn piece by piece, each piece placed, reaches the log as the rows it makes.
detached "$bin/framlo" 2 3 4 8 s || fail "FRAMLO's frame ended with $?"
printf '  \u250c\u2500\u2500\u2500\u2500\u2510\n  \u2502    \u2502\n  \u2514\u2500\u2500\u2500\u2500\u2518\n' > frame.txt
cmp -s frame.txt err.txt || fail "FRAMLO's frame is not its picture"

set +e
detached "$bin/nuvex" nothere.txt x
status=$?
set -e
[ "$status" = 1 ] || fail "NUVEX on a missing source ended with $status"
grep -qx ' Unable to verify existance of Source Filespec nothere.txt' err.txt ||
  fail "no not-found line from NUVEX"
grep -qx 'SYNTAX---:  NUVEX \[Source\] \[Destination\]' err.txt || fail "no NUVEX syntax lines"

# Answers from a pipe: the source and target lines of NUVEX's prompt screens.
mkdir src dst
echo copied > src/A2.TXT
printf 'src/A2.TXT\ndst\n' | setsid -w "$bin/nuvex" 2> err.txt || fail "NUVEX from a pipe ended with $?"
cmp src/A2.TXT dst/A2.TXT || fail "the piped answers did not copy the file"

# A clock set by DOSDECK_CLOCK shows that moment at the start and runs on from it.
printf '\r\n' | DOSDECK_CLOCK=1767259800 TZ=UTC "$bin/dosdeck-command" /C time > out.txt
grep -qa '^Current time is  9:30:0[0-4]' out.txt || fail "DOSDECK_CLOCK: $(head -1 out.txt)"
printf '\r\n' | DOSDECK_CLOCK=1767259800 TZ=UTC "$bin/dosdeck-command" /C date > out.txt
grep -qa '^Current date is Thu 01-01-2026' out.txt || fail "DOSDECK_CLOCK's date: $(head -1 out.txt)"
