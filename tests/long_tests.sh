#!/usr/bin/env bash
# The long tests, which `make test` runs only briefly:
#  - the kill test with 60 kill points (RETEFUENTE_LONG_TESTS=1): a run
#    killed at random moments keeps every employee whole;
#  - each fuzzer of tests/fuzz for FUZZ_SECONDS (60) seconds, from its saved
#    corpus (clang with libFuzzer; skipped without it).
# Prints the figures at the end: kill points survived, fuzz executions and
# crashes. Exit status 0 when everything passed.
#
#   tests/long_tests.sh              BUILD=build, FUZZ_BUILD=build-fuzz-clang
#   BUILD=b FUZZ_SECONDS=300 tests/long_tests.sh
set -uo pipefail
cd "$(dirname "$0")/.."

BUILD=${BUILD:-build}
FUZZ_BUILD=${FUZZ_BUILD:-$BUILD-fuzz-clang}
FUZZ_SECONDS=${FUZZ_SECONDS:-60}
logs=$(mktemp -d)
trap 'rm -rf "$logs"' EXIT
failed=0

make build BUILD="$BUILD" >"$logs/build.log" 2>&1 || { tail -n 40 "$logs/build.log" >&2; exit 2; }

echo "== kill test: 60 kill points"
RETEFUENTE_LONG_TESTS=1 "$BUILD/reliability_tests" --gtest_filter='RunEndedAnywhere.KilledAtRandomPoints' \
  >"$logs/kill.log" 2>&1
kill_status=$?
kill_line=$(grep -m1 '^kill points:' "$logs/kill.log")
if [ "$kill_status" -eq 0 ] && [ -n "$kill_line" ]; then
  points=$(sed -n 's/^kill points: \([0-9]*\),.*/\1/p' <<<"$kill_line")
  kill_summary="kill points survived: $points of $points (${kill_line#kill points: *, })"
else
  failed=1
  grep -E 'Failure|kill point|FAILED' "$logs/kill.log" | head -n 20 >&2
  kill_summary="kill test FAILED (see the lines above)"
fi
echo "$kill_summary"

echo "== fuzzers: ${FUZZ_SECONDS} s each"
bash tests/fuzz/run_fuzzers.sh "$FUZZ_BUILD" "$FUZZ_SECONDS" | tee "$logs/fuzz.log"
fuzz_status=${PIPESTATUS[0]}
[ "$fuzz_status" -eq 0 ] || failed=1
fuzz_summary=$(grep -E '^fuzz (total|: )' "$logs/fuzz.log" | tail -n 1)

echo "== figures"
echo "$kill_summary"
echo "${fuzz_summary:-fuzz: no figures (see above)}"
exit "$failed"
