#!/usr/bin/env bash
# PICKYN inside the console host, both editions: the group drawn, moved with the arrow keys,
# answered, and the answer seen from the shell as a marker file or an exit code.
pickyn="$1"
pickyn_level="$2"
. "$(dirname "$0")/console.sh" "$3"

hl_scenario <<SCRIPT
clear
touch NO.NO
echo "Shall we go on?"
"$pickyn" 3 5
rc=\$?
echo
echo "rc=\$rc"
for f in YES.YES NO.NO; do [ -e \$f ] && echo "\$f of \$(stat -c %s \$f) bytes"; done
SCRIPT
hl_keys <<'KEYS'
wait screen ║ Yes ║
dump yes.screen
keys Right
wait screen ║ No! ║
dump no.screen
keys Left Right Enter
wait exit
KEYS
hl_run
hl_expect_row yes.screen 3 "    ╔═════╗   ┌─────┐"
hl_expect_row yes.screen 4 "    ║ Yes ║   │ No! │"
hl_expect_row no.screen 3 "    ┌─────┐   ╔═════╗"
hl_expect_row end 6 "rc=0"
hl_expect_row end 7 "NO.NO of 0 bytes"
hl_expect_row end 8 ""
((hl_rc == 0)) || hl_fail "dosdeck's exit code $hl_rc"
echo "marker edition: ok"

hl_scenario <<SCRIPT
clear
"$pickyn_level" 10 30 no
rc=\$?
echo
echo "rc=\$rc"
SCRIPT
hl_keys <<'KEYS'
wait screen ║ No! ║
dump attributes no.screen
keys Left
wait screen ║ Yes ║
keys Enter
wait exit
KEYS
hl_run
# The selected label is in reverse video: the PC's black on white, the other one plain.
hl_expect_row no.screen 11 "                             │ Yes │   ║ No! ║"
hl_expect_attrs no.screen 11 41 45 "7070707070"
hl_expect_attrs no.screen 11 31 35 "0707070707"
hl_expect_row end 10 "                             ╔═════╗   ┌─────┐"
hl_expect_row end 13 "rc=2"
[ -e "$hl_dir/YES.YES" ] && hl_fail "the exit-code edition made a marker file"
echo "exit-code edition: ok"
