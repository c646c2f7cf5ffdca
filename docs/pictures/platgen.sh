# PLATGEN makes a screen file from a text (UTF-8 or code page 437): NOTICE.COM shows the text
# again whenever it is typed as a command.
cat > notice.txt <<'TEXT'
╔══════════════════════════════════════════════════════╗
║  ░▒▓█  MONDAY MORNING NOTICE  █▓▒░                   ║
╟──────────────────────────────────────────────────────╢
║  ■ Back up drive C: before 10:00                     ║
║  ■ The printer on LPT1 is out of paper               ║
║  ■ Type MENU for the programs, HELP for help         ║
╚══════════════════════════════════════════════════════╝
TEXT
export DOSDECK_DRIVE_C="$PWD"
exec dosdeck-command
