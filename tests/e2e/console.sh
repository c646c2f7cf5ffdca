# Helpers for running the real programs inside the console host, headless: a scenario (a bash
# script run as the host's command, in a folder of its own), a key script with its waits and
# dumps, and the dumped screens read back row by row. A dump file holds the 25 rows as text,
# then 25 rows of attributes (two hexadecimal digits a cell).
set -u
hl_dosdeck="$1"
shift
hl_dir="$(mktemp -d)"
trap 'rm -rf "$hl_dir"' EXIT

hl_scenario() { cat > "$hl_dir/scenario.sh"; }
hl_keys() { cat > "$hl_dir/keys"; }

# Runs the scenario under the key script; the last screen goes to the dump file "end".
hl_run() {
  rm -f "$hl_dir"/*.screen "$hl_dir/end"
  (cd "$hl_dir" && "$hl_dosdeck" --headless --script keys --dump end --attributes \
    bash --norc --noprofile scenario.sh)
  hl_rc=$?
}

hl_fail() {
  echo "FAIL: $*"
  for f in "$hl_dir"/*.screen "$hl_dir/end"; do
    [ -e "$f" ] && { echo "--- $(basename "$f")"; head -25 "$f"; }
  done
  exit 1
}

# Row N (from 1) of a dump, and its attributes.
hl_row() { sed -n "${2}p" "$hl_dir/$1"; }
hl_attrs() { sed -n "$((25 + $2))p" "$hl_dir/$1"; }

hl_expect_row() {
  local got; got="$(hl_row "$1" "$2")"
  [[ "$got" == "$3" ]] || hl_fail "$1 row $2: expected [$3] got [$got]"
}

# The attributes of row N, columns FROM to TO (from 1), each cell's two digits.
hl_expect_attrs() {
  local got; got="$(hl_attrs "$1" "$2" | cut -c$((2 * $3 - 1))-$((2 * $4)))"
  [[ "$got" == "$5" ]] || hl_fail "$1 row $2 columns $3-$4: attributes [$got], expected [$5]"
}
