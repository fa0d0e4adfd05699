#!/usr/bin/env bash
# clang-tidy over the project's own sources: every tracked .cpp outside
# tests/ (the program, the host libraries, the command, the benchmarks), with
# the flags of the build's compile_commands.json and the checks of
# .clang-tidy, which also names the project's headers it reports on. The
# tests are not read: gtest's macros are not the project's code.
#
#   scripts/check_tidy.sh [BUILD]    BUILD: a configured build (default build)
#
# Runs one clang-tidy per core (JOBS to choose). Exit 0 when there is no
# finding; 1 with every finding printed; 2 when the tools or the build's
# compile commands are missing.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
build=${1:-build}
jobs=${JOBS:-$(nproc)}

command -v clang-tidy >/dev/null || { echo "check_tidy: clang-tidy is missing (scripts/setup.sh installs it)" >&2; exit 2; }
commands=$build/compile_commands.json
[ -f "$commands" ] || { echo "check_tidy: no $commands (configure the build first: make configure)" >&2; exit 2; }

mapfile -t files < <(git ls-files '*.cpp' | grep -v '^tests/')
missing=$(for f in "${files[@]}"; do grep -qF "\"$root/$f\"" "$commands" || echo "$f"; done)
if [ -n "$missing" ]; then
  echo "check_tidy: no compile command in $commands for:" >&2
  echo "$missing" >&2
  exit 2
fi

# Each file's findings into a file of its own, printed whole at the end, so
# that parallel runs do not mix their lines.
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
printf '%s\n' "${files[@]}" | xargs -P "$jobs" -I{} sh -c '
  report="$2/$(printf %s "$3" | tr / _)"
  clang-tidy -p "$1" --quiet "$3" >"$report" 2>&1 || echo "$3" >>"$2/failed"' sh "$build" "$out" {}

if [ -f "$out/failed" ]; then
  for f in $(sort "$out/failed"); do grep -v ' warnings\? generated\.$' "$out/$(printf %s "$f" | tr / _)" || true; done
  echo "check_tidy: findings in $(wc -l <"$out/failed") of ${#files[@]} files" >&2
  exit 1
fi
echo "check_tidy: ${#files[@]} files, no finding"
