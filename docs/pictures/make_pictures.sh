#!/usr/bin/env bash
# Makes the README's pictures: each NAME.keys here is a headless script whose `png` steps draw
# the screen, run by dosdeck over the bash scenario NAME.sh, in a folder of its own; the
# pictures it draws go to OUT. Clock, time zone, locale and home are set, so the same suite
# always draws the same bytes.
#   make_pictures.sh BIN OUT [NAME...]
set -euo pipefail
bin="$(cd "${1:?usage: make_pictures.sh BIN OUT [NAME...]}" && pwd)"
out="${2:?usage: make_pictures.sh BIN OUT [NAME...]}"
shift 2
here="$(cd "$(dirname "$0")" && pwd)"
mkdir -p "$out"

names=("$@")
if ((${#names[@]} == 0)); then
  for keys in "$here"/*.keys; do names+=("$(basename "$keys" .keys)"); done
fi

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
for name in "${names[@]}"; do
  rm -rf "$work/run"
  mkdir "$work/run"
  # 2026-01-01 09:30:00 UTC on the menu's clock.
  if ! (cd "$work/run" && env -i PATH="$bin:/usr/local/bin:/usr/bin:/bin" HOME="$work/run" \
      LC_ALL=C.UTF-8 TZ=UTC DOSDECK_CLOCK=1767259800 PICTURES="$here" \
      "$bin/dosdeck" --headless --script "$here/$name.keys" --dump "$work/$name.screen" \
      bash --norc --noprofile "$here/$name.sh"); then
    echo "make_pictures: $name's script failed; its last screen:" >&2
    cat "$work/$name.screen" >&2 || true
    exit 1
  fi
  made=("$work/run"/*.png)
  [ -e "${made[0]}" ] || { echo "make_pictures: $name's script drew no picture" >&2; exit 1; }
  cp "${made[@]}" "$out/"
done
