#!/usr/bin/env bash
# Terminals that take less than UTF-8 and cursor codes: in a locale whose character set is not
# UTF-8 the PC's boxes reach the terminal as ASCII, straight and inside the console host; with
# TERM dumb or unknown nothing but text lines reaches it, no escape sequence at all.
bin="$1"
. "$(dirname "$0")/terminal.sh"

e2e_start <<SCRIPT
clear
LC_ALL=C "$bin/framlo" 1 1 3 12 D
LC_ALL=C "$bin/framlo" 1 20 3 30
echo
echo "rc=\$?"
SCRIPT
e2e_wait_for '^rc=0'
e2e_expect_row 1 '+----------+       +---------+'
e2e_expect_row 2 '|          |       |         |'

e2e_stop
e2e_start <<SCRIPT
LC_ALL=C "$bin/dosdeck" sh -c '"$bin/framlo" 2 2 4 12 D; sleep 30'
SCRIPT
e2e_wait_for '^ \+---------\+$'
e2e_expect_row 3 ' |         |'
e2e_stop

# Everything a program sends the terminal, as the terminal receives it.
raw_output() {  # TERM, command line
  TERM="$1" LC_ALL=C.UTF-8 script -q -e -c "$2" /dev/null </dev/null
}
for term in dumb no-such-terminal; do
  got="$(raw_output "$term" "'$bin/framlo' 2 2 4 8 D; '$bin/dosdeck-command' /C 'echo hello'")"
  [[ "$got" != *$'\e'* ]] || e2e_fail "TERM=$term: escape codes reached the terminal: $(cat -A <<<"$got")"
  expected=$' ╔═════╗\r\n ║     ║\r\n ╚═════╝\r\nhello\r\n'
  [[ "$(tr -d '\r' <<<"$got")" == "$(tr -d '\r' <<<"$expected")" ]] ||
    e2e_fail "TERM=$term: the text lines are [$(cat -A <<<"$got")]"
done
got="$(raw_output xterm "'$bin/framlo' 2 2 4 8 D")"
[[ "$got" == *$'\e['* ]] || e2e_fail "TERM=xterm: the frame was not drawn with cursor codes"
