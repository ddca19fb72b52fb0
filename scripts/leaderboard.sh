#!/usr/bin/env bash
# The whole leaderboard on this machine: installs what is missing, builds
# (preset release), creates a private PostgreSQL cluster in its own folder on a
# loopback port (scripts/pg-cluster.sh), applies the schema migrations, starts
# swaystack-server and N swaystack-verifier workers, and stays in the
# foreground until interrupted; then it stops everything it started.
#   scripts/leaderboard.sh [--port P] [--verifiers N] [--allow-fast-runs]
#                          [--data DIR] [--db-port Q] [--preset NAME] [--origin URL]...
# --port      the service's port (default 8080)
# --verifiers how many verifiers to start (default 2)
# --allow-fast-runs  turns off the wall-time check (tests and load runs with the headless game)
# --data      where the cluster and the logs live (default build/leaderboard; kept between starts)
# --db-port   the cluster's port (default: the service's port + 1000)
# --origin    a browser origin the service answers (repeatable)
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
port=8080
verifiers=2
fast=()
data="$here/build/leaderboard"
db_port=""
preset=release
origins=()
while [ $# -gt 0 ]; do
  case "$1" in
    --port) port="$2"; shift 2 ;;
    --verifiers) verifiers="$2"; shift 2 ;;
    --allow-fast-runs) fast=(--allow-fast-runs); shift ;;
    --data) data="$2"; shift 2 ;;
    --db-port) db_port="$2"; shift 2 ;;
    --preset) preset="$2"; shift 2 ;;
    --origin) origins+=(--origin "$2"); shift 2 ;;
    -h|--help) sed -n '2,14p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    *) echo "leaderboard: unknown option $1 (see --help)" >&2; exit 2 ;;
  esac
done
for n in "$port" "$verifiers" ${db_port:+"$db_port"}; do
  if ! [[ "$n" =~ ^[0-9]+$ ]]; then echo "leaderboard: \"$n\" is not a whole number" >&2; exit 2; fi
done
if [ "$port" -lt 1 ] || [ "$port" -gt 65535 ]; then echo "leaderboard: the port must be from 1 to 65535" >&2; exit 2; fi
db_port="${db_port:-$((port + 1000))}"

"$here/scripts/setup.sh" "$preset"
bin="$here/build/$preset"
for exe in swaystack-server swaystack-verifier; do
  [ -x "$bin/$exe" ] || { echo "leaderboard: $bin/$exe was not built" >&2; exit 1; }
done

mkdir -p "$data"
data="$(cd "$data" && pwd)"
cluster="$data/cluster"
if [ ! -f "$cluster/pgpass" ]; then
  rm -rf "$cluster"
  "$here/scripts/pg-cluster.sh" init "$cluster" "$db_port"
fi
pids=()
stopped=0
stop_all() {
  [ "$stopped" -eq 1 ] && return
  stopped=1
  for p in "${pids[@]}"; do kill -TERM "$p" 2>/dev/null || true; done
  for p in "${pids[@]}"; do wait "$p" 2>/dev/null || true; done
  "$here/scripts/pg-cluster.sh" stop "$cluster"
  echo "leaderboard: stopped"
}
trap stop_all EXIT
trap 'exit 130' INT TERM
"$here/scripts/pg-cluster.sh" start "$cluster"
export PGPASSFILE="$cluster/pgpass"
conninfo="$("$here/scripts/pg-cluster.sh" conninfo "$cluster")"

"$bin/swaystack-server" --db "$conninfo" --migrate --listen 127.0.0.1 --port "$port" "${fast[@]}" \
  "${origins[@]}" >>"$data/server.log" 2>&1 &
pids+=($!)
answered=0
for _ in $(seq 1 300); do
  if curl -fsS "http://127.0.0.1:$port/v1/health" >/dev/null 2>&1; then answered=1; break; fi
  if ! kill -0 "${pids[0]}" 2>/dev/null; then
    echo "leaderboard: the server did not start; see $data/server.log" >&2
    tail -5 "$data/server.log" >&2
    exit 1
  fi
  sleep 0.1
done
if [ "$answered" -eq 0 ]; then
  echo "leaderboard: the server did not answer within 30 s; see $data/server.log" >&2
  exit 1
fi
# The schema is in place now; the verifiers can start.
for i in $(seq 1 "$verifiers"); do
  "$bin/swaystack-verifier" --db "$conninfo" --name "$(hostname)-v$i" >>"$data/verifier-$i.log" 2>&1 &
  pids+=($!)
done
echo "leaderboard: http://127.0.0.1:$port"
echo "leaderboard: logs in $data; Ctrl-C stops it"
# Until interrupted, or until the server itself ends.
wait "${pids[0]}" || true
echo "leaderboard: the server ended; see $data/server.log" >&2
exit 1
