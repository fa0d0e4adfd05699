#!/usr/bin/env bash
# The Debian package, tried in a throwaway folder: `make deb` builds it (a
# release build that knows nothing of this source tree's data/), `dpkg -x`
# unpacks it into a folder of its own, as dpkg would install it under /usr
# but without touching this machine, and the unpacked command, run from
# another folder with a bare environment, makes the demo company, runs its
# calculation and writes the template, with what it finds relative to
# itself. apt-get checks, without installing anything, that the package's
# dependencies can be met here.
#
#   scripts/check_package.sh [BUILD]      (default build; the package is made in BUILD-deb)
#
# Exit 0 when the package is made and runs; 1 with what failed otherwise.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
make deb BUILD="$build" >/dev/null
deb=$(ls -1t "$build"-deb/retefuente_*.deb | head -1)
work=$(mktemp -d "${TMPDIR:-/tmp}/retefuente-paquete.XXXXXX")
trap 'rm -rf "$work"' EXIT
fail() { echo "check_package: $*" >&2; exit 1; }

dpkg-deb -f "$deb" Package Version Depends
apt-get install --simulate --no-install-recommends "$(realpath "$deb")" >/dev/null 2>&1 ||
  fail "the dependencies of $deb cannot be met: apt-get install --simulate $deb"

dpkg -x "$deb" "$work/raiz"
command="$work/raiz/usr/bin/retefuente"
# Every library is the system's or the package's own, none of the build.
if ldd "$command" "$work/raiz/usr/lib/retefuente/libSRFSM.so" | grep -E "not found|$(pwd)"; then
  fail "a library of the unpacked command is missing or comes from the build"
fi
mkdir "$work/trabajo"
cd "$work/trabajo"
run() { env -i PATH=/usr/bin:/bin HOME="$work/trabajo" "$command" "$@"; }
run demo empresa.db --empleados 50 >/dev/null || fail "demo failed"
run run empresa.db --desde 2013-12-01 --hasta 2014-11-30 --destino Archivo --salida retencion --no-imprimir \
  2>/dev/null || fail "run failed"
[ "$(wc -l < retencion.syt)" -gt 40 ] || fail "the export file has too few lines"
run plantilla mi-empresa >/dev/null || fail "plantilla failed"
cmp -s mi-empresa/EMP.csv "$work/raiz/usr/share/retefuente/plantilla/EMP.csv" || fail "the template is not the package's"
echo "check_package: $deb unpacked in a throwaway folder runs the demo and writes the template"
