#!/usr/bin/env bash
# The format check: every tracked C++ file (.cpp and .h, tests and benchmarks
# included) is as clang-format with the project's .clang-format writes it.
#
#   scripts/check_format.sh
#
# Exit 0 when every file is formatted; 1 with each place that is not named
# (run `clang-format -i FILE` to format it); 2 when clang-format is missing.
set -euo pipefail
cd "$(dirname "$0")/.."

command -v clang-format >/dev/null || { echo "check_format: clang-format is missing (scripts/setup.sh installs it)" >&2; exit 2; }
mapfile -t files < <(git ls-files '*.cpp' '*.h')
if ! clang-format --dry-run --Werror "${files[@]}"; then
  echo "check_format: files not formatted (clang-format -i FILE formats one)" >&2
  exit 1
fi
echo "check_format: ${#files[@]} files formatted"
