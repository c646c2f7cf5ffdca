#!/usr/bin/env bash
# zipslot from a host shell with a stand-in pkzip that records its argv: the stand-in is a host
# program, so it is reached through the command interpreter, and its words are split from the
# command line the way DOS programs split theirs.
set -eu
bin="$1"
dir="$(mktemp -d)"
trap 'rm -rf "$dir"' EXIT
mkdir "$dir/stubs" "$dir/work"
cat > "$dir/stubs/pkzip" <<'STUB'
#!/bin/sh
for word in "$@"; do echo "[$word]"; done > argv.txt
exit 7
STUB
chmod +x "$dir/stubs/pkzip"
cd "$dir/work"
export PATH="$bin:$dir/stubs:$PATH"
unset COMSPEC

check() {
  local expected="$1"; shift
  rm -f argv.txt
  zipslot "$@" < /dev/null
  local got; got="$(cat argv.txt)"
  [ "$got" = "$expected" ] || { echo "FAIL: zipslot $*: expected [$expected] got [$got]"; exit 1; }
}

check $'[TEMPFILE.ZIP]\n[*.DOC]' '*.DOC'
touch TEMPFILE.ZIP tempfil0.zip
check $'[TEMPFIL1.ZIP]\n[x]\n[y]' 'x y'
check $'[TEMPFIL1.ZIP]\n[a.txt]' a.txt b.txt
check '[TEMPFIL1.ZIP]'
echo "zipslot: ok"
