# GRABKEEP, resident, appends the screen's 25 rows to its capture file on Alt-0. The second
# picture is the capture file typed back on a cleared screen (its last line end left off, so
# nothing scrolls): the same characters, without the colours, which a text file does not keep.
export DOSDECK_DRIVE_C="$PWD"
dosdeck-command
head -c -2 capture.txt > shown.txt
clear
dosdeck-command /C type shown.txt
exit 0
