#!/usr/bin/env bash
# Runs the benchmarks: the run at scale against SQLite's own floor, and the
# library operations. Usage: bench/run.sh [BUILD] [--empleados 10000,30000,100000]
set -euo pipefail
build=${1:-build}
shift || true
"$build/bench/scale_bench" --retefuente "$build/retefuente" "$@"
