# FRAMLO's frames: double and single lines, drawn over text whose colours they keep.
clear
printf '\033[1;37;44m'
for row in 3 4 5 6 7 8 9 10 11; do printf '\033[%d;4H%40s' "$row" ''; done
printf '\033[7;9H\033[1;33;44mFRAMLO draws over what is there\033[0m'
framlo 3 4 11 43 d
framlo 5 7 9 41
printf '\033[1;32m\033[15;51Ha single line frame\033[17;51Hrows, columns from 1\033[0m'
framlo 13 48 19 76 s
printf '\033[22;1HC:\\> framlo 3 4 11 43 d\nC:\\> framlo 5 7 9 41\nC:\\> framlo 13 48 19 76 s'
read -r _
