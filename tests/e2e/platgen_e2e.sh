#!/usr/bin/env bash
# PLATGEN from a host shell through our own command interpreter's COPY: the screen file is the
# header, the text up to its first 1Ah and one 1Ah, byte for byte, and it runs as a command.
set -eu
bin="$1"
dir="$(mktemp -d)"
trap 'rm -rf "$dir"' EXIT
cd "$dir"
export PATH="$bin:$PATH"
unset COMSPEC
header='\xBE\x17\x01\xAC\x8A\xD0\xF6\xD0\x34\xE5\x74\x07\xB4\x02\xCD\x21\xEB\xF1\x90\xCD\x20\x20\x0D\x0A'
fail() { echo "FAIL: $*"; exit 1; }

# Code page 437 bytes, which are not UTF-8, are stored as they are.
printf 'Box \xC9\xCD\xBB and \x01 a control\r\nsecond line\r\n' > notes.txt
platgen notes.txt docs < /dev/null
[ -e DOCS.com ] || fail "no DOCS.com"
ls | grep -q 'com.*\.tmp' && fail "the header file was left behind"
{ printf "$header"; cat notes.txt; printf '\x1A'; } > expected.com
cmp DOCS.com expected.com || fail "DOCS.com is not header + text + end mark"

"$bin/command" /c DOCS > out.txt < /dev/null
{ printf '\n'; cat notes.txt; } > expected.txt
cmp out.txt expected.txt || fail "running DOCS does not give LF and the text"

# A text with an end mark inside is cut there; an existing screen file is replaced.
printf 'kept\x1Adropped' > cut.txt
platgen cut.txt docs < /dev/null
{ printf "$header"; printf 'kept\x1A'; } > expected.com
cmp DOCS.com expected.com || fail "the text was not cut at its end mark"

# Wildcard sources are all joined, in directory order.
mkdir parts && printf 'one\r\n' > parts/a.txt && printf 'two\r\n' > parts/b.txt
platgen 'parts\*.txt' joined < /dev/null
"$bin/command" /c JOINED > out.txt < /dev/null
grep -q one out.txt && grep -q two out.txt || fail "wildcard sources were not joined"
# A text written as UTF-8 is stored as code page 437, and standard error says so once; one
# with a character code page 437 lacks is named by line and column, and nothing is written.
printf '\xE2\x95\x94\xE2\x95\x90\xE2\x95\x97\r\ncaf\xC3\xA9\r\n' > utf8.txt
platgen utf8.txt box < /dev/null 2> err.txt
{ printf "$header"; printf '\xC9\xCD\xBB\r\ncaf\x82\r\n\x1A'; } > expected.com
cmp BOX.com expected.com || fail "a UTF-8 text was not stored as code page 437"
[ "$(grep -c 'UTF8.TXT: converted from UTF-8 to code page 437' err.txt)" = 1 ] ||
  fail "standard error does not say once that utf8.txt was converted"
ls | grep -q '\.tmp$' && fail "a temporary file was left behind"

printf 'ok\r\nsum: 5\xE2\x82\xAC\r\n' > euro.txt
status=0
platgen euro.txt box < /dev/null 2> err.txt || status=$?
[ "$status" = 1 ] || fail "a character code page 437 lacks ended with $status"
grep -q '^EURO.TXT:2:7: U+20AC ' err.txt || fail "the lacking character is not named by line and column"
cmp BOX.com expected.com || fail "the screen file was touched"
ls | grep -q '\.tmp$' && fail "a temporary file was left behind"
echo "platgen: ok"
