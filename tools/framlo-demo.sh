#!/usr/bin/env bash
# Shows FRAMLO at work the way a batch file uses it: a cleared screen, frames drawn between
# corners, text placed inside them, and the usage text FRAMLO prints for a missing corner.
set -eu
bin="$(cd "$(dirname "$0")/../build/bin" && pwd)"
clear
"$bin/framlo" 1 1 24 80 d
"$bin/framlo" 3 5 9 38
"$bin/framlo" 9 76 3 43 s
"$bin/framlo" 11 5 22 76 D
printf '\033[5;9Hsingle: framlo 3 5 9 38'
printf '\033[5;47Hany order: framlo 9 76 3 43 s'
printf '\033[13;9Hdouble lines: framlo 11 5 22 76 D\033[15;9H'
"$bin/framlo" 15 9 19 30 d
printf '\033[23;3HPress Enter to see the usage text. '
read -r _
clear
"$bin/framlo" 1 1
