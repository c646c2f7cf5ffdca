#!/usr/bin/env bash
# The README's pictures are what the suite draws now: every picture is made again from its
# script into a folder of its own and compared byte for byte with the one kept here. A picture
# that differs, or one kept with no script that makes it, fails the check.
#   check_pictures.sh BIN
set -uo pipefail
bin="${1:?usage: check_pictures.sh BIN}"
here="$(cd "$(dirname "$0")" && pwd)"
# The editor's picture needs nano, which CI installs; without it the check cannot be whole.
if ! command -v nano >/dev/null; then
  echo "SKIP: nano is not installed (the picture of dosdeck running an editor needs it)"
  exit 77
fi
made="$(mktemp -d)"
trap 'rm -rf "$made"' EXIT
"$here/make_pictures.sh" "$bin" "$made" || exit 1

failed=0
for picture in "$made"/*.png; do
  name="$(basename "$picture")"
  if [ ! -e "$here/$name" ]; then
    echo "FAIL: docs/pictures/$name is made by a script but not kept in the repository"
    failed=1
  elif ! cmp -s "$picture" "$here/$name"; then
    echo "FAIL: docs/pictures/$name no longer matches what the suite draws"
    failed=1
  fi
done
for picture in "$here"/*.png; do
  name="$(basename "$picture")"
  [ -e "$made/$name" ] || { echo "FAIL: docs/pictures/$name is made by no script"; failed=1; }
done
if ((failed)); then
  echo "Look at the pictures made now, then keep them: cmake --build build --target pictures"
  exit 1
fi
echo "$(ls "$made" | wc -l) pictures match what the suite draws"
