#!/usr/bin/env bash
# Creates the demo company and runs the December 2014 semiannual calculation
# on it, writing the report, the export file and the trace.
set -euo pipefail
build=${1:-build}
dir=${2:-$build/demo}
mkdir -p "$dir"
db="$dir/empresa.db"
rm -f "$db" "$db-wal" "$db-shm"
"$build/retefuente" demo "$db"
"$build/retefuente" run "$db" --desde 2013-12-01 --hasta 2014-11-30 --ano 2014 \
  --empresa "Empresa de Demostracion S.A." --destino Archivo --salida "$dir/retencion" --no-imprimir \
  --sigue-mostrando si </dev/null
"$build/retefuente" traza "$db" > "$dir/traza.txt"
echo
echo "Reporte (vista previa): $dir/retencion.pdf"
echo "Archivo de exportación: $dir/retencion.syt"
echo "Traza:                  $dir/traza.txt  (también: $build/retefuente traza $db)"
echo "Base de datos:          $db"
