#!/usr/bin/env bash
# A private PostgreSQL 15 cluster in a folder of its own, for the leaderboard
# and its tests: loopback only, one database and one role ("swaystack") whose
# password is random, kept in DIR/pgpass (mode 600) and never on a command line.
#   scripts/pg-cluster.sh init DIR PORT   create the cluster (DIR must not exist or be empty)
#   scripts/pg-cluster.sh start DIR       start it and wait until it answers
#   scripts/pg-cluster.sh stop DIR        fast shutdown
#   scripts/pg-cluster.sh conninfo DIR    print the libpq connection string
# Clients find the password through PGPASSFILE=DIR/pgpass.
# PostgreSQL will not run as root: as root the cluster belongs to the system
# user "swaystack-db" (created when missing) and runs under runuser.
set -euo pipefail
pgbin="${SWAYSTACK_PG_BIN:-$(ls -d /usr/lib/postgresql/15/bin 2>/dev/null || true)}"
if [ -z "$pgbin" ] || [ ! -x "$pgbin/initdb" ]; then
  echo "pg-cluster: PostgreSQL 15 is not installed (Debian package postgresql)" >&2
  exit 1
fi
cmd="${1:?usage: pg-cluster.sh init|start|stop|conninfo DIR [PORT]}"
dir="${2:?usage: pg-cluster.sh $cmd DIR}"
db_user=swaystack-db

# Runs a PostgreSQL program as the cluster's owner.
as_owner() {
  if [ "$(id -u)" -eq 0 ]; then runuser -u "$db_user" -- "$@"; else "$@"; fi
}

case "$cmd" in
  init)
    port="${3:?usage: pg-cluster.sh init DIR PORT}"
    mkdir -p "$dir"
    dir="$(cd "$dir" && pwd)"
    if [ -n "$(ls -A "$dir")" ]; then
      echo "pg-cluster: $dir is not empty" >&2
      exit 1
    fi
    if [ "$(id -u)" -eq 0 ] && ! id "$db_user" >/dev/null 2>&1; then
      useradd --system --no-create-home --home-dir /nonexistent --shell /usr/sbin/nologin "$db_user"
    fi
    umask 077
    head -c 24 /dev/urandom | od -An -tx1 | tr -d ' \n' > "$dir/password"
    mkdir "$dir/data"
    if [ "$(id -u)" -eq 0 ]; then
      chown "$db_user" "$dir/data" "$dir/password"
      # The owner has to reach the folder from /.
      chmod 711 "$dir"
      if ! runuser -u "$db_user" -- test -x "$dir"; then
        echo "pg-cluster: the user $db_user cannot reach $dir: a folder above it is closed to other users" >&2
        exit 1
      fi
    fi
    as_owner "$pgbin/initdb" -D "$dir/data" -U swaystack --pwfile="$dir/password" --auth=scram-sha-256 \
      -E UTF8 --locale=C.UTF-8 >"$dir/initdb.log" 2>&1 || { cat "$dir/initdb.log" >&2; exit 1; }
    cat >>"$dir/data/postgresql.conf" <<EOF
listen_addresses = '127.0.0.1'
port = $port
unix_socket_directories = ''
max_connections = 200
shared_buffers = 128MB
fsync = on
synchronous_commit = on
log_min_messages = warning
EOF
    printf '127.0.0.1:%s:*:swaystack:%s\n' "$port" "$(cat "$dir/password")" > "$dir/pgpass"
    chmod 600 "$dir/pgpass"
    echo "$port" > "$dir/port"
    rm -f "$dir/password"
    ;;
  start)
    port="$(cat "$dir/port")"
    as_owner "$pgbin/pg_ctl" -D "$dir/data" -l "$dir/data/server.log" -w -t 60 -s start
    PGPASSFILE="$dir/pgpass" "$pgbin/psql" -h 127.0.0.1 -p "$port" -U swaystack -d postgres -qtAc \
      "SELECT 1 FROM pg_database WHERE datname = 'swaystack'" | grep -q 1 ||
      PGPASSFILE="$dir/pgpass" "$pgbin/createdb" -h 127.0.0.1 -p "$port" -U swaystack swaystack
    ;;
  stop)
    [ -f "$dir/data/postmaster.pid" ] && as_owner "$pgbin/pg_ctl" -D "$dir/data" -m fast -w -s stop || true
    ;;
  conninfo)
    echo "host=127.0.0.1 port=$(cat "$dir/port") dbname=swaystack user=swaystack"
    ;;
  *)
    echo "pg-cluster: unknown command $cmd" >&2
    exit 1
    ;;
esac
