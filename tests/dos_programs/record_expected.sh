#!/usr/bin/env bash
# Records what DOSBox prints for each built test program into expected/NAME.txt, by the same
# batch file the tests run (the program's output, then "exit N"). Run it after adding or
# changing a program, then read the result before keeping it:
#   tests/dos_programs/record_expected.sh build/tests/dos_programs/built [PROGRAM...]
set -euo pipefail
built="$(cd "$1" && pwd)"
shift
expected="$(cd "$(dirname "$0")/expected" && pwd)"
programs=("$@")
if ((${#programs[@]} == 0)); then
  mapfile -t programs < <(ls "$built")
fi
home="$(mktemp -d)"
trap 'rm -rf "$home"' EXIT
printf '[sdl]\nusescancodes=false\n[cpu]\ncycles=max\n[mixer]\nnosound=true\n[speaker]\npcspeaker=false\n[midi]\nmpu401=none\n' \
  > "$home/dosbox.conf"
for program in "${programs[@]}"; do
  drive="$home/drive"
  rm -rf "$drive"
  mkdir "$drive"
  cp "$built"/* "$drive"/
  run="$program"
  if [[ -f "$expected/$program.in" ]]; then
    cp "$expected/$program.in" "$drive/IN.TXT"
    run+="<IN.TXT"
  fi
  {
    printf '@ECHO OFF\r\n%s>OUT.TXT\r\n' "$run"
    for ((code = 0; code < 255; code++)); do
      printf 'IF ERRORLEVEL %d IF NOT ERRORLEVEL %d ECHO exit %d>> OUT.TXT\r\n' "$code" "$((code + 1))" "$code"
    done
    printf 'IF ERRORLEVEL 255 ECHO exit 255>> OUT.TXT\r\n'
  } > "$drive/T.BAT"
  HOME="$home" SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy timeout -s KILL 60 \
    dosbox -conf "$home/dosbox.conf" -c "mount c $drive" -c "c:" -c "CALL T.BAT" -c exit >/dev/null 2>&1
  cp "$drive/OUT.TXT" "$expected/$program.txt"
  echo "$program: $(wc -c < "$expected/$program.txt") bytes"
done
