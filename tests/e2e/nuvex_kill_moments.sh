#!/usr/bin/env bash
# NUVEX killed with SIGKILL at ten moments spread over one copy of large and small files: after
# each kill every target holds its old file or the whole new one (or, for a file that had no
# target, nothing or the whole new one), never a part, and nothing visible is left beside them;
# a rerun then finishes the copy, byte for byte and stamp for stamp. Run by hand (it takes about
# a minute and its moments depend on this machine's speed); the unit tests hold a small version.
#   tests/e2e/nuvex_kill_moments.sh NUVEX [LARGE_MB]
set -euo pipefail
nuvex="$(realpath "${1:?usage: nuvex_kill_moments.sh NUVEX [LARGE_MB]}")"
large_mb="${2:-200}"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cd "$work"
mkdir src old
printf '          ' >keys

# Two large files and 300 small ones; the targets hold older, different versions of half of
# them, the rest are new.
head -c "$((large_mb << 20))" /dev/urandom >src/large1.bin
head -c "$((large_mb << 20))" /dev/urandom >src/large2.bin
head -c 1M /dev/urandom >old/large1.bin
for i in $(seq -w 1 300); do
  head -c 4096 /dev/urandom >"src/small$i.dat"
  ((10#$i % 2 == 0)) && printf 'old %s' "$i" >"old/small$i.dat"
done
touch -d '2020-01-02 10:00' src/*
touch -d '2020-01-01 10:00' old/*

# NUVEX in place of the shell that runs this, so that a kill reaches NUVEX itself.
run_nuvex() {
  DOSDECK_DRIVE_S="$work/src" DOSDECK_DRIVE_T="$work/dst" exec "$nuvex" 'S:\*.*' 'T:\' <keys \
    >/dev/null 2>&1
}
copy() { (run_nuvex); }
fresh_target() {
  rm -rf dst
  cp -a old dst
}
now_ms() { echo $(($(date +%s%N) / 1000000)); }

# Checks every target; prints the counts, and fails on a part of a file or a stray name.
check_targets() {
  local new=0 kept=0 absent=0 bad=0 name
  for path in src/*; do
    name="${path#src/}"
    if [[ ! -e "dst/$name" ]]; then
      if [[ -e "old/$name" ]]; then bad=$((bad + 1)); else absent=$((absent + 1)); fi
    elif cmp -s "$path" "dst/$name"; then
      new=$((new + 1))
    elif [[ -e "old/$name" ]] && cmp -s "old/$name" "dst/$name" &&
      [[ "$(stat -c %Y "old/$name")" == "$(stat -c %Y "dst/$name")" ]]; then
      kept=$((kept + 1))
    else
      echo "  PART: $name ($(stat -c %s "dst/$name") bytes)"
      bad=$((bad + 1))
    fi
  done
  local stray
  stray="$(comm -13 <(ls src) <(ls dst) | wc -l)"
  local hidden
  hidden="$(find dst -maxdepth 1 -name '.*' -type f | wc -l)"
  echo "new $new, old kept $kept, not yet there $absent, partial $bad, stray names $stray, hidden files $hidden"
  ((bad == 0 && stray == 0))
}

fresh_target
start="$(now_ms)"
copy
whole_ms=$(($(now_ms) - start))
check_targets >/dev/null
echo "a whole copy takes ${whole_ms} ms; killing at tenths of it"

failed=0
for moment in $(seq 1 10); do
  fresh_target
  delay_ms=$((whole_ms * moment / 11))
  run_nuvex &
  pid=$!
  sleep "$(printf '%d.%03d' $((delay_ms / 1000)) $((delay_ms % 1000)))"
  kill -9 "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null && ended="had ended" || ended="killed"
  printf 'moment %2d (%5d ms, %s): ' "$moment" "$delay_ms" "$ended"
  check_targets || failed=1
  if ! copy; then
    echo "  the rerun failed"
    failed=1
  fi
  printf '            after the rerun: '
  check_targets || failed=1
  for path in src/*; do
    if [[ "$(stat -c %Y "$path")" != "$(stat -c %Y "dst/${path#src/}")" ]] ||
      ! cmp -s "$path" "dst/${path#src/}"; then
      echo "  the rerun left ${path#src/} unfinished"
      failed=1
    fi
  done
done
((failed == 0)) && echo "every moment: old or whole new, never a part; every rerun finished"
exit "$failed"
