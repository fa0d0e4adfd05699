#!/usr/bin/env bash
# Runs every fuzzer of tests/fuzz for a bounded time, all at once, and prints
# the executions and crashes of each.
#
#   tests/fuzz/run_fuzzers.sh BUILD_DIR SECONDS [TARGET...]
#   FUZZ_RUNS=N tests/fuzz/run_fuzzers.sh BUILD_DIR 0   (N inputs each, fixed seed)
#
# BUILD_DIR is configured with clang and RETEFUENTE_FUZZ=ON when it is not
# yet, and the target `fuzzers` is built there. Each fuzzer starts from its
# saved corpus (tests/fuzz/corpus/<name>, only read) and a working corpus in
# BUILD_DIR/fuzz-work/<name>/corpus that keeps what it finds from run to run.
# A crash leaves its input in BUILD_DIR/fuzz-work/<name>/ (crash-*, leak-*,
# timeout-*, oom-*); replay it with BUILD_DIR/fuzz/fuzz_<name> FILE.
#
# Without clang and libFuzzer (clang++ -fsanitize=fuzzer does not link) it
# says so and succeeds: the corpus replays of `make test` still run.
# Exit status: 0 when no fuzzer crashed, 1 otherwise, 2 on a build failure.
set -uo pipefail

if [ $# -lt 2 ]; then
  echo "usage: $0 BUILD_DIR SECONDS [TARGET...]" >&2
  exit 2
fi
build=$1
seconds=$2
shift 2
source_dir=$(cd "$(dirname "$0")/../.." && pwd)
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then targets=(csv parameters picture wmf_writer wmf_reader pg_copy); fi

cxx=${FUZZ_CXX:-clang++}
cc=${FUZZ_CC:-clang}
probe=$(mktemp -d)
trap 'rm -rf "$probe"' EXIT
printf '#include <cstddef>\n#include <cstdint>\nextern "C" int LLVMFuzzerTestOneInput(const uint8_t*, size_t) { return 0; }\n' \
  >"$probe/probe.cpp"
if ! command -v "$cxx" >/dev/null 2>&1 ||
   ! "$cxx" -fsanitize=fuzzer,address,undefined "$probe/probe.cpp" -o "$probe/probe" >/dev/null 2>&1; then
  echo "fuzz: $cxx with libFuzzer is not available (clang and libclang-rt-14-dev, see scripts/setup.sh); skipped"
  exit 0
fi

if ! grep -q '^RETEFUENTE_FUZZ:BOOL=ON' "$build/CMakeCache.txt" 2>/dev/null; then
  CC=$cc CXX=$cxx cmake -S "$source_dir" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DRETEFUENTE_FUZZ=ON \
    >"$probe/configure.log" 2>&1 || { cat "$probe/configure.log" >&2; exit 2; }
fi
cmake --build "$build" -j "$(nproc)" --target fuzzers >"$probe/build.log" 2>&1 ||
  { tail -n 40 "$probe/build.log" >&2; exit 2; }

# FUZZ_RUNS=N bounds each fuzzer by N inputs from a fixed seed instead of by
# time, so that a run (CI's smoke run) is the same on every machine.
if [ -n "${FUZZ_RUNS:-}" ]; then
  bound=(-runs="$FUZZ_RUNS" -seed=1)
else
  bound=(-max_total_time="$seconds")
fi

pids=()
for t in "${targets[@]}"; do
  work="$build/fuzz-work/$t"
  mkdir -p "$work/corpus"
  rm -f "$work"/crash-* "$work"/leak-* "$work"/timeout-* "$work"/oom-*
  "$build/fuzz/fuzz_$t" "${bound[@]}" -print_final_stats=1 -timeout=10 -rss_limit_mb=2048 \
    -artifact_prefix="$work/" "$work/corpus" "$source_dir/tests/fuzz/corpus/$t" >"$work/log" 2>&1 &
  pids+=($!)
done

total_runs=0
total_crashes=0
for i in "${!targets[@]}"; do
  t=${targets[$i]}
  work="$build/fuzz-work/$t"
  wait "${pids[$i]}"
  status=$?
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$work/log" | tail -n 1)
  runs=${runs:-0}
  crashes=$(find "$work" -maxdepth 1 -type f \( -name 'crash-*' -o -name 'leak-*' -o -name 'timeout-*' -o -name 'oom-*' \) | wc -l)
  if [ "$status" -ne 0 ] && [ "$crashes" -eq 0 ]; then crashes=1; fi
  echo "fuzz $t: $runs executions in ${seconds} s, $crashes crashes"
  if [ "$crashes" -ne 0 ]; then
    grep -E 'ERROR|runtime error|property failed|SUMMARY|Test unit written' -A2 "$work/log" | head -n 20 | sed 's/^/  /'
    echo "  log: $work/log"
  fi
  total_runs=$((total_runs + runs))
  total_crashes=$((total_crashes + crashes))
done
echo "fuzz total: $total_runs executions, $total_crashes crashes"
[ "$total_crashes" -eq 0 ]
