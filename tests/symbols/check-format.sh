#!/usr/bin/env bash
# Fails when a C or C++ source of the tree differs from what its .clang-format makes of it.
#   check-format.sh <clang-format> <source-dir>
set -euo pipefail
format="$1"
root="$2"
cd "$root"
mapfile -t files < <(find common sdk include platform blebridge sim tests bench \
  -type f \( -name '*.cpp' -o -name '*.h' -o -name '*.c' \) | sort)
if ! "$format" --dry-run --Werror "${files[@]}"; then
  echo "format: run $format -i on the files above" >&2
  exit 1
fi
echo "format: ${#files[@]} files follow .clang-format"
