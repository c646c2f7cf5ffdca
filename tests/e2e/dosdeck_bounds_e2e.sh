#!/usr/bin/env bash
# dosdeck's bounds as a user meets them: a headless script's pattern that a backtracking
# matcher would chew on for minutes ends by the script's timeout; SIGTERM ends a headless run
# while its script waits, one whose dumps go to a pipe nobody reads, and a host whose terminal
# nobody reads; and a host killed outright leaves a socket folder that the next host removes.
set -u
bin="$1"
dir="$(mktemp -d)"
trap 'rm -rf "$dir"' EXIT
cd "$dir"
fail() { echo "FAIL: $*"; [ -e err.txt ] && head -5 err.txt; exit 1; }
# The host's socket folders go here, where the test can see them.
export TMPDIR="$dir"
unset XDG_RUNTIME_DIR
folders() { find "$dir" -maxdepth 1 -name 'dosdeck-*' | wc -l; }
# Waits (5 s at most) until the number of socket folders is $1.
wait_folders() {
  for _ in $(seq 100); do [ "$(folders)" = "$1" ] && return 0; sleep 0.05; done
  return 1
}

# 41 a's on a row and a pattern that almost matches it: the script's own timeout ends the
# run (124); the watchdog's SIGKILL (137) would mean the host was stuck in the match.
printf 'timeout 3\nwait match (a|aa)*b\n' > nested.keys
timeout -s KILL 30 "$bin/dosdeck" --headless --script nested.keys \
  sh -c 'printf "%041d\n" 0 | tr 0 a; exec sleep 60' > /dev/null 2> err.txt
status=$?
[ "$status" = 124 ] || fail "the nested pattern's wait ended with $status, not by its timeout"
grep -q 'timed out' err.txt || fail "no word of the timeout"

# SIGTERM while the script waits: the host ends by it, its folder gone.
printf 'wait screen never shown\n' > forever.keys
"$bin/dosdeck" --headless --script forever.keys sleep 60 > /dev/null 2> err.txt &
host=$!
wait_folders 1 || fail "no socket folder for the running host"
kill -TERM "$host"
( sleep 10; kill -KILL "$host" 2> /dev/null ) &
watchdog=$!
wait "$host"
status=$?
kill "$watchdog" 2> /dev/null
[ "$status" = 143 ] || fail "SIGTERM ended the host with $status"
wait_folders 0 || fail "the host ended by SIGTERM left its folder"

# Dumps into a pipe nobody reads: once the pipe is full a dump waits for room, and SIGTERM still
# ends the run by it.
{ echo "timeout 600"; for _ in $(seq 3000); do echo dump; done; echo "wait screen never shown"; } > dumps.keys
fifo="$dir/unread"
mkfifo "$fifo"
sleep 60 < "$fifo" &
reader=$!
"$bin/dosdeck" --headless --script dumps.keys sh -c 'seq 100; exec sleep 60' > "$fifo" 2> err.txt &
host=$!
# Until the pipe is full and the host waits in a dump.
sleep 2
kill -TERM "$host"
( sleep 10; kill -KILL "$host" 2> /dev/null ) &
watchdog=$!
wait "$host"
status=$?
kill "$watchdog" "$reader" 2> /dev/null
[ "$status" = 143 ] || fail "SIGTERM ended a host dumping into a pipe nobody reads with $status"
wait_folders 0 || fail "the host dumping into a full pipe left its folder"

# kill -9: the folder stays behind, and the next host's start removes it.
"$bin/dosdeck" --headless --script forever.keys sleep 60 > /dev/null 2>&1 &
host=$!
wait_folders 1 || fail "no socket folder for the second host"
kill -KILL "$host"
wait "$host" 2> /dev/null
[ "$(folders)" = 1 ] || fail "kill -9 took the folder with it; nothing left to test"
"$bin/dosdeck" --headless true > /dev/null 2> err.txt || fail "a host after the killed one ended with $?"
[ "$(folders)" = 0 ] || fail "the killed host's folder is still there"
# A terminal nobody reads: `script` holds the pseudo-terminal, and its own output goes to a pipe
# no one reads, so the frames of a changing screen fill both. SIGTERM still ends the host, after
# a second at most spent on its last bytes (a zombie counts as ended: its parent is stuck too).
# The pipeline in a process group of its own, ended whole at the end.
setsid bash -c "sleep 60 | script -q -c \"$bin/dosdeck sh -c 'echo unread-terminal; exec seq 1000000000'\" /dev/null | sleep 60" &
group=$!
trap 'kill -- -"$group" 2> /dev/null; rm -rf "$dir"' EXIT
host=""
for _ in $(seq 100); do
  host=$(pgrep -f "dosdeck sh -c echo unread-terminal" | head -1)
  [ -n "$host" ] && break
  sleep 0.05
done
[ -n "$host" ] || fail "no host in the unread terminal"
alive() { kill -0 "$host" 2> /dev/null && ! grep -q '^State:.*Z' "/proc/$host/status" 2> /dev/null; }
# Until the host's writes find no room (it would be blocked in one before these changes).
sleep 3
kill -TERM "$host"
ended=no
for _ in $(seq 100); do
  alive || { ended=yes; break; }
  sleep 0.05
done
if [ "$ended" = no ]; then
  kill -KILL "$host"
  fail "SIGTERM did not end a host whose terminal nobody reads"
fi
echo "ok"
