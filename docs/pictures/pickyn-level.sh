# PICKYN-LEVEL's check box, the same box answering with its exit code (2 yes, 1 no, 0 Esc) for
# IF ERRORLEVEL, here with No chosen at the start and the box at its usual place.
export DOSDECK_DRIVE_C="$PWD"
exec dosdeck-command
