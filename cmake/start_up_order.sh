#!/usr/bin/env bash
# Writes the functions a program's start runs, one symbol a line, for the static link to lay
# side by side (start_up_order.txt beside this script). They are the functions FRAMLO and PICKYN
# run, as the start-up benchmark starts them (a frame drawn; a key typed ahead answering the
# check box), found by callgrind, plus every variant of the C library's string and memory
# functions that the running processor may pick in place of the one callgrind's picked.
# Usage: cmake/start_up_order.sh BIN_DIR   (a Release build's bin/; needs valgrind)
set -euo pipefail
bin="$(cd "$1" && pwd)"
out="$(cd "$(dirname "$0")" && pwd)/start_up_order.txt"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cd "$work"
printf 'yyyy\r\r' >keys

profile() {
  valgrind --tool=callgrind --demangle=no --callgrind-out-file="$work/profile" "$@" \
    <keys >/dev/null 2>&1
  sed -nE 's/^c?fn=\([0-9]+\) //p' "$work/profile" | grep -vE "^0x|[ ']"
}

{
  profile "$bin/framlo" 5 10 15 60 d
  profile "$bin/pickyn" 10 20 y
  nm "$bin/pickyn" | awk '{print $3}' |
    grep -E '^__(mem|str|stp|wcs|wmem|raw)[a-z]*_(evex|avx512|avx2|avx|sse2|sse4|erms)'
} | sort -u >"$out"
echo "$(wc -l <"$out") symbols in $out"
