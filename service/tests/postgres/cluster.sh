#!/usr/bin/env bash
# A throwaway PostgreSQL cluster for the service tests: `cluster.sh start FILE` creates one in
# a new temporary folder, listening only on a Unix socket there, and writes the folder to
# FILE; `cluster.sh stop FILE` stops it and removes the folder. PostgreSQL refuses to run as
# root, so as root the cluster runs as the unprivileged user "nobody".
set -euo pipefail
action="$1"
state="$2"

bin=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -n 1)
[ -x "$bin/initdb" ] || { echo "PostgreSQL's server programs are not installed (package postgresql)" >&2; exit 1; }

as_owner=()
if [ "$(id -u)" -eq 0 ]; then as_owner=(setpriv --reuid=nobody --regid=nogroup --clear-groups); fi

case "$action" in
  start)
    if [ -f "$state" ]; then "$0" stop "$state" || true; fi
    dir=$(mktemp -d /tmp/rotaly-pg-XXXXXX)
    chmod 755 "$dir"
    [ ${#as_owner[@]} -eq 0 ] || chown nobody:nogroup "$dir"
    "${as_owner[@]}" "$bin/initdb" -D "$dir/data" -U rotaly --auth=trust --encoding=UTF8 \
      --locale=C.UTF-8 --no-sync >"$dir/initdb.log" 2>&1 || { cat "$dir/initdb.log" >&2; exit 1; }
    # Fast and throwaway: no durability, no TCP, the socket in the cluster's own folder.
    "${as_owner[@]}" "$bin/pg_ctl" -D "$dir/data" -l "$dir/server.log" -w -t 60 \
      -o "-c listen_addresses='' -k $dir -c fsync=off -c synchronous_commit=off -c full_page_writes=off -c max_connections=300" \
      start >/dev/null || { cat "$dir/server.log" >&2; exit 1; }
    echo "$dir" >"$state"
    ;;
  stop)
    [ -f "$state" ] || exit 0
    dir=$(cat "$state")
    rm -f "$state"
    if [ -d "$dir/data" ]; then
      "${as_owner[@]}" "$bin/pg_ctl" -D "$dir/data" -m immediate -w stop >/dev/null 2>&1 || true
    fi
    case "$dir" in /tmp/rotaly-pg-*) rm -rf "$dir" ;; esac
    ;;
  *)
    echo "usage: cluster.sh start|stop STATE_FILE" >&2
    exit 2
    ;;
esac
