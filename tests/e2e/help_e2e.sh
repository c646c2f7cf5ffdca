#!/usr/bin/env bash
# --help and --version of every program of the suite, each the one word after the program's name:
# from a host shell (argv), and inside the suite, where the command interpreter hands the word
# over in the command tail (`dosdeck-command /C "framlo --help"`), at its prompt and through the
# console host. Each answers on standard output and ends with exit code 0, and nothing else
# happens: nothing on standard error, no file written, no program started. And a tail longer
# than DOS passes is refused by every program, as the interpreter refuses such a line.
# Usage: help_e2e.sh BIN VERSION
set -u
bin="$1"
version="$2"
dir="$(mktemp -d)"
trap 'rm -rf "$dir"' EXIT
mkdir "$dir/work" "$dir/stubs"
# zipslot's pkzip: it leaves its argv behind, which no question may do.
cat > "$dir/stubs/pkzip" <<'STUB'
#!/bin/sh
for word in "$@"; do echo "[$word]"; done > "$(dirname "$0")/../pkzip-ran"
STUB
chmod +x "$dir/stubs/pkzip"
cd "$dir/work"
export PATH="$bin:$dir/stubs:/usr/bin:/bin"
unset COMSPEC
failed=0
fail() { echo "FAIL: $*"; failed=1; }

# Runs a command line with no terminal (as a script or cron does) and checks the answer: exit
# code 0, OUT's first line, nothing on standard error, and the folder still empty.
ask() {
  local first="$1"
  shift
  setsid -w timeout 10 "$@" < /dev/null > "$dir/out" 2> "$dir/err"
  local status=$?
  local got
  got="$(head -1 "$dir/out")"
  [ "$status" = 0 ] || fail "$*: exit code $status"
  [ "$got" = "$first" ] || fail "$*: first line [$got], expected [$first]"
  [ -s "$dir/err" ] && fail "$*: standard error: $(head -3 "$dir/err")"
  [ -z "$(ls -A)" ] && [ ! -e "$dir/pkzip-ran" ] || fail "$*: left $(ls -A) $(ls "$dir/pkzip-ran" 2>/dev/null)"
  rm -rf ./* ./.[!.]* "$dir/pkzip-ran"
}

# The program, and the first line of its usage: its manual page's first synopsis line.
while IFS='|' read -r program usage; do
  usage="Usage: $program${usage:+ $usage}"
  ask "$usage" "$program" --help
  ask "$program (dosdeck) $version" "$program" --version
  # Inside the suite the word reaches the program in the command tail, not as argv.
  ask "$usage" dosdeck-command /C "$program --help"
  ask "$program (dosdeck) $version" dosdeck-command /C "$program --version"
done <<'TABLE'
framlo|R1 C1 R2 C2 [S|D]
pickyn|ROW COLUMN [yes|no]
pickyn-level|ROW COLUMN [yes|no]
nuvex|[SOURCE [DESTINATION]]
platgen|SOURCE NAME
zipslot|[FILES]
grabkeep|[FILE]
grabkeep-ctrlc|[FILE]
tooldeck|
tooldeck-plain|
dosdeck-command|[/C LINE]
TABLE
# The console host reads its own options.
ask "Usage: dosdeck [--record FILE] [COMMAND [ARGUMENT...]]" dosdeck --help
ask "dosdeck $version" dosdeck --version

# The interpreter also takes DOS's /?; COMMAND inside it is answered by the interpreter that
# reads it, through DOS output (CR LF).
ask "Usage: dosdeck-command [/C LINE]" dosdeck-command /?
ask $'Usage: dosdeck-command [/C LINE]\r' dosdeck-command /C "command /?"
ask $'dosdeck-command (dosdeck) '"$version"$'\r' dosdeck-command /C "command --version"
# From a batch file, and at the prompt with a redirection.
printf '@echo off\r\nframlo --help\r\n' > "$dir/ASK.BAT"
ask "Usage: framlo R1 C1 R2 C2 [S|D]" dosdeck-command /C "$dir/ASK.BAT"
printf 'command /? > %s\r\n' "$dir/usage.txt" | setsid -w timeout 10 dosdeck-command > /dev/null 2>&1
[ "$(head -1 "$dir/usage.txt")" = $'Usage: dosdeck-command [/C LINE]\r' ] ||
  fail "COMMAND /? at the prompt did not follow its redirection"

# With other words after it, --help is a parameter like any other: zipslot hands its first word
# to pkzip as the file list.
setsid -w zipslot --help x < /dev/null > /dev/null 2>&1
[ "$(cat "$dir/pkzip-ran" 2>/dev/null)" = $'[TEMPFILE.ZIP]\n[--help]' ] ||
  fail "zipslot --help x did not start pkzip with --help as its file list"
rm -f "$dir/pkzip-ran"

# A line longer than DOS passes (126 bytes of tail) is refused, never acted on in part: exit
# code 1, "Line too long" on standard error, nothing written and no program started.
long="$(printf 'x%.0s' {1..130})"
for program in framlo pickyn nuvex platgen zipslot grabkeep tooldeck; do
  setsid -w timeout 10 "$program" "$long" < /dev/null > "$dir/out" 2> "$dir/err"
  status=$?
  [ "$status" = 1 ] || fail "$program with a 131-byte tail: exit code $status"
  [ "$(cat "$dir/err")" = "Line too long" ] || fail "$program with a 131-byte tail said: $(head -2 "$dir/err")"
  [ ! -s "$dir/out" ] || fail "$program with a 131-byte tail wrote: $(head -2 "$dir/out")"
  [ -z "$(ls -A)" ] && [ ! -e "$dir/pkzip-ran" ] || fail "$program with a 131-byte tail left $(ls -A)"
done

# Inside the console host: GRABKEEP answers on the PC screen, lines under one another, and
# installs nothing (no capture file named --help).
printf 'wait exit\n' > "$dir/keys"
setsid -w timeout 20 dosdeck --headless --script "$dir/keys" --dump "$dir/screen" \
  dosdeck-command /C "grabkeep --help" < /dev/null > /dev/null 2>&1 ||
  fail "grabkeep --help inside the console host ended with $?"
[ "$(sed -n 1,2p "$dir/screen")" = "Usage: grabkeep [FILE]
       grabkeep UNLOAD|ENABLE|DISABLE|POPUP" ] ||
  fail "grabkeep --help inside the console host showed: $(sed -n 1,3p "$dir/screen")"
[ -z "$(ls -A)" ] || fail "grabkeep --help inside the console host left $(ls -A)"

[ "$failed" = 0 ] || exit 1
echo "help and version: ok"
