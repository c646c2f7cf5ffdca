#!/usr/bin/env bash
# TOOLDECK inside the console host, both editions, with host stand-ins for the outside
# programs: move the highlight, run a task that pauses, leave with Esc during the pause, exit
# code 0; the ANSI edition gives back the screen from before it started.
bin="$1"
. "$(dirname "$0")/console.sh" "$bin/dosdeck"

mkdir -p "$hl_dir/stubs"
printf '#!/bin/sh\necho "I am the stand-in for whoami"\n' > "$hl_dir/stubs/whoami"
printf '#!/bin/sh\necho "the stand-in server"\n' > "$hl_dir/stubs/whatz"
chmod +x "$hl_dir/stubs/"*

for edition in tooldeck tooldeck-plain; do
  hl_scenario <<SCRIPT
export PATH="$bin:\$PWD/stubs:\$PATH"
unset COMSPEC
clear
echo "before the menu"
echo "a second line"
$edition
rc=\$?
echo
echo "rc=\$rc"
SCRIPT
  hl_keys <<'KEYS'
wait match ADDRBOOK.+Users.+WHOAMI
wait screen ADDRess BOOK of Street Talk names
keys Right
wait screen Users currently logged onto the VINES network
keys w
wait screen Pressing any letter branches to that menu choice
dump pause.screen
keys Escape
wait exit
KEYS
  hl_run
  grep -q 'I am the stand-in for whoami' "$hl_dir/pause.screen" || hl_fail "WHOAMI did not run"
  grep -q 'the stand-in server' "$hl_dir/pause.screen" || hl_fail "WHATZ did not run"
  # The menu's own lines go on below what the started programs printed, never over it.
  stand_in_row=$(grep -n 'the stand-in server' "$hl_dir/pause.screen" | cut -d: -f1)
  pause_row=$(grep -n 'Wait 60 seconds' "$hl_dir/pause.screen" | cut -d: -f1)
  ((stand_in_row < pause_row)) || hl_fail "the pause lines overwrote the started programs' output"
  if [ "$edition" = tooldeck ]; then
    # The ANSI edition gives back the exact cells it found, colours included.
    hl_expect_row end 1 "before the menu"
    hl_expect_row end 2 "a second line"
    hl_expect_attrs end 1 1 20 "0707070707070707070707070707070707070707"
    hl_expect_row end 4 "    ║ Type:     TOOLDECK        ««« ««« ««« ««« {to reenter menu program} ║"
  else
    hl_expect_row end 2 "    ║ Type:     TOOLDECK        ««« ««« ««« ««« {to reenter menu program} ║"
  fi
  grep -q '^rc=0' "$hl_dir/end" || hl_fail "exit code"
  echo "$edition: ok"
done
