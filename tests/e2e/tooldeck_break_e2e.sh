#!/usr/bin/env bash
# A runaway .COM started from the menu stops at once on Ctrl-C, as at the prompt: the program is
# broken off (no step budget runs out), the task goes on with its next steps and its pause, and
# the menu itself is not broken off (Esc still ends it with exit code 0). Both editions, inside
# the console host. BREAK is the machine's: the menu turns it on, and the next command at the
# interpreter's prompt finds it on.
bin="$1"
. "$(dirname "$0")/console.sh" "$bin/dosdeck"

# USERS.COM: prints "looping" and jumps to itself for ever, calling nothing.
printf '\xB4\x09\xBA\x09\x01\xCD\x21\xEB\xFElooping$' > "$hl_dir/USERS.COM"

for edition in tooldeck tooldeck-plain; do
  hl_scenario <<SCRIPT
export PATH="$bin:\$PATH"
unset COMSPEC
$edition
echo "rc=\$?"
SCRIPT
  hl_keys <<'KEYS'
wait match ADDRBOOK.+Users.+WHOAMI
keys u
wait screen looping
keys C-c
wait screen Pressing any letter branches to that menu choice
dump break.screen
keys Escape
wait exit
KEYS
  hl_run
  grep -q '\^C' "$hl_dir/break.screen" || hl_fail "$edition: the program was not broken off"
  if grep -q 'still running after' "$hl_dir/break.screen"; then
    hl_fail "$edition: the program ran until its step budget ran out"
  fi
  grep -q '{to reenter menu program}' "$hl_dir/end" || hl_fail "$edition: no exit notice"
  grep -q '^rc=0' "$hl_dir/end" || hl_fail "$edition: exit code"
  echo "$edition: ok"
done

hl_scenario <<SCRIPT
export PATH="$bin:\$PATH"
unset COMSPEC
dosdeck-command
SCRIPT
hl_keys <<'KEYS'
wait match >$
type break off
keys Enter
type tooldeck
keys Enter
wait match ADDRBOOK.+Users.+WHOAMI
keys Escape
wait screen to reenter menu program
type break
keys Enter
wait match BREAK is o(n|ff)
type exit
keys Enter
wait exit
KEYS
hl_run
grep -q '^BREAK is on' "$hl_dir/end" || hl_fail "BREAK set on by the menu did not stay on after it"
echo "BREAK left on by the menu: ok"
