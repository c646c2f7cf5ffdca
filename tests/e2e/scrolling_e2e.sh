#!/usr/bin/env bash
# Text that scrolls, from bash, at terminal heights other than the PC's 25 rows: a TYPE of 40
# lines leaves every line on the screen or in the scrollback, in order and once, and the shell's
# next line starts at column 1 of the line after the last, as after cat.
bin="$1"
. "$(dirname "$0")/terminal.sh"

for i in $(seq 1 40); do printf 'line %s of forty\r\n' "$i"; done > "$e2e_dir/FORTY.TXT"

for case in 80x24:clear 80x24:'seq 5' 80x30:clear 120x40:'seq 30' 120x40:clear 80x25:'seq 24'; do
  size="${case%%:*}" before="${case#*:}"
  e2e_columns=${size%x*} e2e_rows=${size#*x}
  e2e_stop
  e2e_start <<SCRIPT
$before
"$bin/dosdeck-command" /C 'type forty.txt'
echo "rc=\$?"
SCRIPT
  e2e_wait_for '^rc='
  history="$(e2e_tmux capture-pane -p -t e2e -S - -E -)"
  numbers="$(grep -oE '^line [0-9]+ of forty$' <<<"$history" | awk '{printf "%s ", $2}')"
  [[ "$numbers" == "$(seq -s ' ' 1 40) " ]] || e2e_fail "$case: the lines kept are [$numbers]"
  grep -A1 '^line 40 of forty$' <<<"$history" | tail -1 | grep -qx 'rc=0' ||
    e2e_fail "$case: the shell's line does not start below the last line"
done
