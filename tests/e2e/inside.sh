# Sourced by the end-to-end scripts that run short scenarios in the console host, headless, with
# the suite's folder (the first argument) first on PATH, in a fresh folder of their own.
# `inside SCRIPT-TEXT COMMAND...` runs COMMAND under dosdeck with that key script and leaves the
# last screen in ./screen; `inside_options` adds options for dosdeck (such as --attributes).
set -eu
bin="$(cd "$1" && pwd)"
dir="$(mktemp -d)"
trap 'rm -rf "$dir"' EXIT
cd "$dir"
export PATH="$bin:$PATH"
fail() { echo "FAIL: $*"; exit 1; }
inside() {
  printf '%b' "$1" > script
  shift
  # shellcheck disable=SC2086 # the options are words of their own
  timeout 60 dosdeck --headless --script script ${inside_options-} sh -c "$*" > screen ||
    fail "dosdeck ended with $? for: $*"
}
