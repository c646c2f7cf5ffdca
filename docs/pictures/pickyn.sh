# PICKYN's check box as a batch file asks with it, at the suite's DOS prompt: the answer is an
# empty file, YES.YES or NO.NO, in the current folder.
printf '@echo off\r\necho Copy the new files to drive A: ?\r\npickyn 9 12\r\nif exist YES.YES echo Copying ...\r\n' > ASK.BAT
export DOSDECK_DRIVE_C="$PWD"
exec dosdeck-command
