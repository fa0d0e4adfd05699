#!/usr/bin/env bash
# Runs the benchmarks: the run at scale against SQLite's own floor, then on
# a throwaway PostgreSQL server (scripts/pg_server.sh, started here and
# stopped whatever happens) against the server's own GROUP BY.
# Usage: bench/run.sh [BUILD] [--empleados 10000,30000,100000] [--repeticiones 3]
set -euo pipefail
build=${1:-build}
shift || true
here=$(cd "$(dirname "$0")" && pwd)
server=()
pg_dir=$(mktemp -d "${TMPDIR:-/tmp}/retefuente-pg.XXXXXX")
trap 'bash "$here/../scripts/pg_server.sh" stop "$pg_dir"' EXIT
# fsync on, as on a department's server: the run's commits cost what they cost there.
if uri=$(bash "$here/../scripts/pg_server.sh" start "$pg_dir" fsync=on); then
  server=(--servidor "$uri")
else
  echo "bench: no PostgreSQL server could be started (scripts/setup.sh installs one): the server's rows are left out" >&2
fi
"$build/bench/scale_bench" --retefuente "$build/retefuente" "${server[@]}" "$@"
