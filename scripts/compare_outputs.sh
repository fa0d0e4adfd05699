#!/usr/bin/env bash
# Byte-for-byte comparison of the add-on's outputs between two builds: the
# employee rows, the employee variables, the trace, the export file, the
# report's text and the page images of a demo company, traced and untraced.
#
#   scripts/compare_outputs.sh [--base REF] [--build DIR] [--empleados N]
#
# --base REF     the commit to compare with (default HEAD); it is built once
#                into $TMPDIR/retefuente-compare/<commit> and kept there
# --build DIR    the build to check (default build, from the working tree)
# --empleados N  the size of the demo company (default 2000)
#
# Both builds run under the same fixed clock (faketime), in folders of their
# own, with the same relative output names, so that any difference is a
# difference of the program. A third case runs the build checked with
# --ley 2014 (version 2014 forced) against the base's plain run: a forced
# version 2014 must be today's run. Exit 0 when every output is identical; 1
# with the differing files named otherwise.
set -euo pipefail
cd "$(dirname "$0")/.."
top=$(pwd)

base=HEAD
build=build
employees=2000
while [ $# -gt 0 ]; do
  case "$1" in
    --base) base=$2; shift 2 ;;
    --build) build=$2; shift 2 ;;
    --empleados) employees=$2; shift 2 ;;
    *) echo "compare_outputs: unknown option $1" >&2; exit 2 ;;
  esac
done
for tool in faketime sqlite3 pdftotext; do
  command -v "$tool" >/dev/null || { echo "compare_outputs: $tool is missing (scripts/setup.sh installs it)" >&2; exit 2; }
done

commit=$(git rev-parse "$base^{commit}")
cache=${TMPDIR:-/tmp}/retefuente-compare
base_build=$cache/$commit/build
if [ ! -x "$base_build/retefuente" ]; then
  echo "compare_outputs: building $base ($commit) in $cache/$commit" >&2
  rm -rf "$cache/$commit"
  mkdir -p "$cache/$commit/src"
  git archive "$commit" | tar -x -C "$cache/$commit/src"
  cmake -S "$cache/$commit/src" -B "$base_build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=OFF >/dev/null
  cmake --build "$base_build" -j "$(nproc)" --target retefuente SRFSM >/dev/null
fi
[ -x "$build/retefuente" ] || { echo "compare_outputs: no $build/retefuente; build it first" >&2; exit 2; }
build=$(cd "$build" && pwd)

work=$(mktemp -d "${TMPDIR:-/tmp}/retefuente-compare-run.XXXXXX")
trap 'rm -rf "$work"' EXIT
# A frozen wall clock; the monotonic clock, which the run times its waits by, is left alone.
export FAKETIME_DONT_FAKE_MONOTONIC=1
clock="2026-12-25 10:00:00"

# One company, one run, its outputs dumped into $out.
produce() {
  local bin=$1 dir=$2 traced=$3 destination=$4
  shift 4
  local extra=("$@")
  mkdir -p "$dir/out"
  (
    cd "$dir"
    local demo_flags=()
    [ "$traced" = yes ] || demo_flags=(--sin-traza)
    faketime -f "$clock" "$bin" demo empresa.db --empleados "$employees" "${demo_flags[@]}" >/dev/null
    faketime -f "$clock" "$bin" run empresa.db --desde 2013-12-01 --hasta 2014-11-30 --ano 2014 \
      --empresa "Empresa de Demostracion S.A." --usuario comparador --destino "$destination" \
      --salida out/r --no-imprimir --sigue-mostrando si "${extra[@]}" </dev/null >run.stdout 2>run.stderr || true
    sqlite3 -batch empresa.db \
      "SELECT quote(EMPLEADO), quote(APELLIDOS), quote(NOMBRES), quote(F_ANTIGUEDAD), quote(TIPO_NOM),
              quote(CLASE_NOM), quote(Procedimto), quote(PORC_RETENCION), quote(CENTRO_COSTO),
              quote(TIPO_SALARIO), quote(PRC_PRESTACIONAL), quote(ESTADO), quote(IND_P_LIQ)
       FROM EMP ORDER BY rowid" >out/EMP.txt
    sqlite3 -batch empresa.db \
      "SELECT quote(EMPLEADO), quote(VARIABLE), quote(VALOR), quote(CENTRO_COSTO) FROM EMV ORDER BY rowid" \
      >out/EMV.txt
    sqlite3 -batch empresa.db "SELECT ID, quote(TEXTO) FROM RRU ORDER BY ID" >out/RRU.txt
    pdftotext -layout out/r.pdf out/report.txt
    rm -f out/r.pdf
  )
}

status=0
for case in "traced Archivo" "untraced MetaFile" "ley2014 Archivo --ley 2014"; do
  set -- $case
  name=$1 destination=$2
  shift 2
  traced=no
  [ "$name" = untraced ] || traced=yes
  produce "$base_build/retefuente" "$work/base-$name" "$traced" "$destination"
  produce "$build/retefuente" "$work/new-$name" "$traced" "$destination" "$@"
  if diff -rq "$work/base-$name/out" "$work/new-$name/out" >"$work/diff-$name"; then
    echo "compare_outputs: $name ($destination${1:+, $*}, $employees employees): identical" \
         "($(ls "$work/new-$name/out" | wc -l) files, $(wc -l <"$work/new-$name/out/RRU.txt") trace lines)"
  else
    status=1
    echo "compare_outputs: $name ($destination): outputs differ from $base:" >&2
    sed 's/^/  /' "$work/diff-$name" >&2
    for f in EMP.txt EMV.txt RRU.txt r.syt report.txt; do
      if [ -f "$work/base-$name/out/$f" ] && ! cmp -s "$work/base-$name/out/$f" "$work/new-$name/out/$f"; then
        echo "  first differences in $f:" >&2
        diff "$work/base-$name/out/$f" "$work/new-$name/out/$f" | head -n 6 | sed 's/^/    /' >&2
      fi
    done
  fi
done
exit $status
