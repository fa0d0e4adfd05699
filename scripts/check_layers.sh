#!/usr/bin/env bash
# The layer check: every `#include "dir/file.h"` of the add-on, the host's
# interface, the platform and the command is compared with the layer table
# of README.md (section "Layers"), which this script reads, so that the
# table the reader sees is the table that is checked.
#
#   scripts/check_layers.sh
#
# A file may include its own layer and the layers its row names; anything
# else is named, with its line, as an upward include (a higher level), a
# sideways one (the same level, another layer) or one across (a lower layer
# that the row does not name: the add-on and the platform never include
# each other). A file in no row of the table, or an include of one, is
# named too. tests/ and bench/ may include anything and are not read.
#
# Exit 0 when every include follows the table; 1 with each one that does
# not named on standard error; 2 when the table cannot be read.
set -euo pipefail
cd "$(dirname "$0")/.."

readme=README.md
table=$(awk '
  /^## / { inside = ($0 ~ /^## Layers[[:space:]]*$/); next }
  inside && /^\|/ { print }
' "$readme" 2>/dev/null || true)
if ! grep -q '^| *[0-9]' <<<"$table"; then
  echo "check_layers: no layer table in section \"Layers\" of $readme" >&2
  exit 2
fi

# The project's sources, tracked or new (what .gitignore leaves out is not
# read: build folders), without tests/ and bench/.
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  sources=$(git ls-files --cached --others --exclude-standard -- '*.h' '*.cpp' | sort -u)
else
  sources=$(find . -path './build*' -prune -o \( -name '*.h' -o -name '*.cpp' \) -print | sed 's#^\./##' | sort)
fi
sources=$(grep -v -E '^(tests|bench)/' <<<"$sources" || true)
[ -n "$sources" ] || { echo "check_layers: no sources found" >&2; exit 2; }

# "file<TAB>line<TAB>included path" for every quoted include, then the check.
while IFS= read -r f; do
  [ -f "$f" ] || continue
  awk -v file="$f" 'match($0, /^[[:space:]]*#[[:space:]]*include[[:space:]]*"[^"]*"/) {
      s = substr($0, RSTART, RLENGTH); sub(/^[^"]*"/, "", s); sub(/"$/, "", s)
      printf "%s\t%d\t%s\n", file, FNR, s
    }
    FNR == 1 { printf "%s\t0\t\n", file }' "$f"
done <<<"$sources" | awk -F'\t' -v tablefile=<(printf '%s\n' "$table") '
  function trim(s) { gsub(/^[[:space:]]+|[[:space:]]+$/, "", s); return s }
  # The row of a path: the longest of the table entries that hold it. An
  # entry ending in "/" holds its folder and what is below it; any other
  # entry holds the files of that name with any extension.
  function layerOf(path,    i, best, bestLength, p) {
    best = ""; bestLength = 0
    for (i = 1; i <= entries; ++i) {
      p = entry[i]
      if ((p ~ /\/$/ && index(path, p) == 1) || path == p || index(path, p ".") == 1)
        if (length(p) > bestLength) { best = entryLayer[i]; bestLength = length(p) }
    }
    return best
  }
  BEGIN {
    while ((getline row < tablefile) > 0) {
      n = split(row, cell, "|")
      if (n < 6) continue
      level = trim(cell[2])
      if (level !~ /^[0-9]+$/) continue
      name = trim(cell[3])
      levelOf[name] = level + 0
      files = cell[4]; gsub(/`/, "", files)
      k = split(trim(files), part, /[ ,]+/)
      for (j = 1; j <= k; ++j) if (part[j] != "") { entry[++entries] = part[j]; entryLayer[entries] = name }
      may = cell[5]; gsub(/`/, "", may)
      k = split(trim(may), part, /[ ,]+/)
      for (j = 1; j <= k; ++j) allowed[name SUBSEP part[j]] = 1
    }
    if (entries == 0) { print "check_layers: the layer table has no rows" > "/dev/stderr"; exit 2 }
  }
  {
    file = $1; line = $2; target = $3
    if (!(file in fileLayer)) {
      fileLayer[file] = layerOf(file)
      ++files_read
      if (fileLayer[file] == "") { printf "%s: in no layer of the table\n", file > "/dev/stderr"; ++bad }
    }
    from = fileLayer[file]
    if (line == 0 || from == "") next
    ++includes
    if (target !~ /\//) {
      printf "%s:%d: includes \"%s\": name the file with its folder\n", file, line, target > "/dev/stderr"; ++bad; next
    }
    to = layerOf(target)
    if (to == "") {
      printf "%s:%d: includes \"%s\", which is in no layer\n", file, line, target > "/dev/stderr"; ++bad; next
    }
    if (to == from || ((from SUBSEP to) in allowed)) next
    kind = levelOf[to] > levelOf[from] ? "upward" : levelOf[to] == levelOf[from] ? "sideways" : "across"
    printf "%s:%d: includes \"%s\": %s, from layer %s to layer %s\n", file, line, target, kind, from, to > "/dev/stderr"
    ++bad
  }
  END {
    if (entries == 0) exit 2
    if (bad > 0) { printf "check_layers: %d include(s) or file(s) against the layer table of README.md\n", bad > "/dev/stderr"; exit 1 }
    printf "check_layers: %d includes of %d files follow the layer table\n", includes, files_read
  }
'
