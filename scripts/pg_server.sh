#!/usr/bin/env bash
# A throwaway PostgreSQL server (Debian's postgresql package) for the tests
# and the benchmarks: its data, its log and its one Unix socket live in one
# folder, it listens on no TCP port, and stopping it removes the folder.
#
#   scripts/pg_server.sh start DIR [NAME=VALUE ...]
#       creates the server in DIR (a folder that does not exist yet, or an
#       empty one such as `mktemp -d` makes), starts it and prints its
#       connection URI on standard output. NAME=VALUE are server settings
#       (postgresql.conf) that override the defaults below, e.g. fsync=on
#       for a benchmark that times commits.
#   scripts/pg_server.sh stop DIR
#       stops the server of DIR and removes DIR. A DIR that is missing or
#       empty is fine (nothing to do), so an EXIT trap may call it whatever
#       happened; a folder that start did not make is refused.
#   scripts/pg_server.sh uri DIR
#       prints the connection URI of the server of DIR again.
#   scripts/pg_server.sh run COMMAND [ARG ...]
#       starts a server in a new folder under ${TMPDIR:-/tmp}, runs COMMAND
#       with its URI in RETEFUENTE_PG_URI, stops the server whatever happens
#       and exits with COMMAND's status.
#
# In a script:
#   pg_dir=$(mktemp -d "${TMPDIR:-/tmp}/retefuente-pg.XXXXXX")
#   trap 'scripts/pg_server.sh stop "$pg_dir"' EXIT
#   RETEFUENTE_PG_URI=$(scripts/pg_server.sh start "$pg_dir")
#   export RETEFUENTE_PG_URI
#
# Run as root (CI), the server runs as the user postgres that the package
# creates (initdb and the server refuse to run as root); DIR is then owned
# by postgres, mode 0700, and root, whom no file mode stops, connects
# through the socket. Run as any other user, the server is that user's.
# Either way only that user and root can reach the socket, and inside the
# server every connection through it is trusted: the superuser is
# `postgres`, the database `postgres`.
#
# The default collation of the server's databases is ICU's Colombian
# Spanish, as on a payroll department's server, so that a column that needs
# byte order must say COLLATE "C" itself. fsync is off: the data is thrown
# away, and a crash of the machine takes the folder with it anyway.
set -euo pipefail

readonly port=5432
readonly marker=.pg_server

fail() {
  echo "pg_server: $*" >&2
  exit 2
}

usage() {
  sed -n '2,/^set -euo/p' "$0" | sed -e '$d' -e 's/^# \{0,1\}//' >&2
  exit 2
}

bindir() {
  if [ -n "${PG_BINDIR:-}" ]; then
    echo "$PG_BINDIR"
    return
  fi
  # The newest version installed.
  local found
  found=$(printf '%s\n' /usr/lib/postgresql/*/bin | sort -V | tail -n 1)
  if [ ! -x "$found/initdb" ] || [ ! -x "$found/pg_ctl" ]; then
    fail "no PostgreSQL server found under /usr/lib/postgresql (install Debian's postgresql: scripts/setup.sh)"
  fi
  echo "$found"
}

# Runs a command as the server's user.
as_server() {
  if [ "$(id -u)" -eq 0 ]; then
    runuser -u postgres -- "$@"
  else
    "$@"
  fi
}

# DIR as an absolute path, whether it exists or not.
absolute() {
  case "$1" in
    /*) echo "$1" ;;
    *) echo "$PWD/$1" ;;
  esac
}

# The URI of the server whose socket is in $1: every byte but letters,
# digits and / . _ - percent-encoded.
uri_of() {
  local LC_ALL=C dir=$1 out="" c i
  for ((i = 0; i < ${#dir}; i++)); do
    c=${dir:i:1}
    case "$c" in
      [A-Za-z0-9/._-]) out+=$c ;;
      *) out+=$(printf '%%%02X' "'$c") ;;
    esac
  done
  echo "postgresql:///postgres?host=${out}&port=${port}&user=postgres"
}

stop_server() {
  local dir=$1
  [ -e "$dir" ] || return 0
  [ -d "$dir" ] || fail "$dir is not a folder"
  if [ ! -e "$dir/$marker" ]; then
    [ -z "$(ls -A "$dir" 2>/dev/null)" ] || fail "$dir was not made by 'pg_server.sh start': left as it is"
    rmdir "$dir"
    return 0
  fi
  local data=$dir/data pid
  if [ -f "$data/postmaster.pid" ]; then
    # An immediate stop: nothing is kept, so nothing is written on the way.
    if ! as_server "$(bindir)/pg_ctl" -D "$data" -m immediate -w -t 10 -s stop >/dev/null 2>&1; then
      pid=$(head -n 1 "$data/postmaster.pid" 2>/dev/null || true)
      # Only the server of this folder: its process names this data folder.
      if [[ "$pid" =~ ^[0-9]+$ ]] && { tr '\0' ' ' <"/proc/$pid/cmdline"; } 2>/dev/null | grep -qF -- "$data"; then
        kill -KILL "$pid" 2>/dev/null || true
        for _ in $(seq 100); do
          kill -0 "$pid" 2>/dev/null || break
          sleep 0.05
        done
      fi
    fi
  fi
  rm -rf "$dir"
}

start_server() {
  local dir
  dir=$(absolute "$1")
  shift
  local setting
  for setting in "$@"; do
    [[ "$setting" =~ ^[A-Za-z_][A-Za-z0-9_.]*=.*$ ]] || fail "not a server setting NAME=VALUE: $setting"
  done
  if [ -e "$dir" ]; then
    if [ ! -d "$dir" ] || [ -n "$(ls -A "$dir")" ]; then fail "$dir exists and is not an empty folder"; fi
  else
    mkdir "$dir" || fail "cannot make $dir"
  fi
  # The socket's path must fit a socket address (107 bytes).
  [ $((${#dir} + 15)) -le 107 ] || fail "$dir is too long a path for the server's socket (at most 92 characters)"
  : >"$dir/$marker"
  # From here on a failure leaves nothing behind.
  trap 'stop_server "$dir" >/dev/null 2>&1 || true' ERR INT TERM HUP

  local bin
  bin=$(bindir)
  if [ "$(id -u)" -eq 0 ]; then
    id postgres >/dev/null 2>&1 || fail "run as root, the server needs the user postgres (Debian's postgresql package makes it)"
    chown postgres: "$dir"
    if ! runuser -u postgres -- test -w "$dir"; then
      stop_server "$dir"
      fail "the user postgres cannot reach $dir: choose a folder whose parents it may enter (e.g. under /tmp)"
    fi
  fi
  chmod 0700 "$dir"

  local log=$dir/server.log
  # The server appends to the log: it must be its user's file.
  as_server touch "$log"
  # initdb works in the folder given: cd there, since the caller's own
  # folder may be closed to the server's user.
  if ! (cd "$dir" && as_server "$bin/initdb" -D "$dir/data" -U postgres --auth=trust --encoding=UTF8 \
    --locale=C --locale-provider=icu --icu-locale=es-CO --no-sync --no-instructions >"$log" 2>&1); then
    cat "$log" >&2
    stop_server "$dir"
    fail "initdb failed"
  fi
  {
    echo "# scripts/pg_server.sh"
    echo "listen_addresses = ''"
    echo "unix_socket_directories = '$dir'"
    echo "port = $port"
    echo "fsync = off"
    echo "max_connections = 200"
    local value
    for setting in "$@"; do
      value=${setting#*=}
      echo "${setting%%=*} = '${value//\'/\'\'}'"
    done
  } | as_server tee -a "$dir/data/postgresql.conf" >/dev/null
  if ! (cd "$dir" && as_server "$bin/pg_ctl" -D "$dir/data" -l "$log" -w -t 60 -s start >/dev/null 2>&1); then
    tail -n 20 "$log" >&2
    stop_server "$dir"
    fail "the server did not start"
  fi
  uri_of "$dir" | as_server tee "$dir/uri"
  trap - ERR INT TERM HUP
}

run_with_server() {
  [ $# -gt 0 ] || usage
  local dir status=0
  dir=$(mktemp -d "${TMPDIR:-/tmp}/retefuente-pg.XXXXXX")
  trap 'stop_server "$dir"' EXIT
  trap 'exit 130' INT
  trap 'exit 143' TERM
  RETEFUENTE_PG_URI=$("$0" start "$dir") || exit $?
  export RETEFUENTE_PG_URI
  "$@" || status=$?
  exit "$status"
}

[ $# -ge 1 ] || usage
command=$1
shift
case "$command" in
  start)
    [ $# -ge 1 ] || usage
    start_server "$@"
    ;;
  stop)
    [ $# -eq 1 ] || usage
    stop_server "$(absolute "$1")"
    ;;
  uri)
    [ $# -eq 1 ] || usage
    cat "$(absolute "$1")/uri" 2>/dev/null || fail "no server made by 'pg_server.sh start' in $1"
    ;;
  run) run_with_server "$@" ;;
  *) usage ;;
esac
