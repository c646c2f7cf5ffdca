#!/usr/bin/env bash
# FRAMLO inside the console host: a single-line box (the default) over coloured text that must
# survive with its colours, the cursor left on the bottom-right corner, the usage text, exit
# codes.
framlo="$1"
. "$(dirname "$0")/console.sh" "$2"

hl_scenario <<SCRIPT
clear
printf '\033[4;1H\033[1;33;44mkeep me: text under and beside the box\033[0m'
"$framlo" 3 3 6 25
code=\$?
printf X
printf '\033[10;1H'
echo "rc=\$code"
"$framlo" 1 1 23
echo "rc=\$?"
SCRIPT
hl_keys <<'KEYS'
wait match ^rc=0
dump attributes box.screen
wait exit
KEYS
hl_run
hl_expect_row box.screen 3 "  ┌─────────────────────┐"
hl_expect_row box.screen 4 "ke│p me: text under and │eside the box"
hl_expect_row box.screen 5 "  │                     │"
# The cursor stays on the bottom-right corner, so the next character lands there.
hl_expect_row box.screen 6 "  └─────────────────────X"
hl_expect_row box.screen 10 "rc=0"
# The frame keeps the colours of the cells it is drawn over.
hl_expect_attrs box.screen 4 1 38 "$(printf '1e%.0s' $(seq 38))"
echo "box: ok"
grep -q '^ SYNTAX---:  FRAMLO #r1 #c1 #r2 #c2 \[S\]/\[D\]$' "$hl_dir/end" || hl_fail "the usage text"
grep -q '^If there are any errors at all, program terminates and does nothing\.$' "$hl_dir/end" ||
  hl_fail "the usage text's end"
head -25 "$hl_dir/end" | grep -q '^rc=0$' || hl_fail "exit code"
echo "usage: ok"
