#!/usr/bin/env bash
# The manual pages as they are installed: not one warning from groff or mandoc.
#   packaging/lint_manual_pages.sh FOLDER
set -uo pipefail
folder="${1:?usage: lint_manual_pages.sh FOLDER}"
status=0
for page in "$folder"/*.[1-8]; do
  warnings="$(groff -ww -z -man -Tutf8 "$page" 2>&1; mandoc -T lint "$page" 2>&1)"
  if [ -n "$warnings" ]; then
    echo "$warnings"
    status=1
  fi
done
exit "$status"
