#!/bin/sh
# Starts a throw-away PostgreSQL cluster for the server-backend tests: a cluster in a
# temporary folder, listening on localhost only, trust authentication, no durability.
# Prints the URL the tests take in KELVO_TEST_PG. Safe to run again (reuses a running
# cluster). Under root the cluster runs as the user "postgres".
#   scripts/pg-test-setup.sh [DIR] [PORT]
set -eu

DIR=${1:-/tmp/kelvo-pg}
PORT=${2:-55432}
BIN=/usr/lib/postgresql/15/bin

if [ ! -x "$BIN/initdb" ]; then
    echo "pg-test-setup: $BIN/initdb not found (install the postgresql package)" >&2
    exit 1
fi

as_owner() {
    if [ "$(id -u)" -eq 0 ]; then
        runuser -u postgres -- "$@"
    else
        "$@"
    fi
}

if [ ! -f "$DIR/PG_VERSION" ]; then
    rm -rf "$DIR"
    mkdir -p "$DIR"
    [ "$(id -u)" -eq 0 ] && chown postgres:postgres "$DIR"
    chmod 0700 "$DIR"
    as_owner "$BIN/initdb" -D "$DIR" -A trust -U postgres -E UTF8 --locale=C.UTF-8 >"$DIR.initdb.log" 2>&1 || {
        cat "$DIR.initdb.log" >&2
        exit 1
    }
fi

if ! as_owner "$BIN/pg_ctl" -D "$DIR" status >/dev/null 2>&1; then
    as_owner "$BIN/pg_ctl" -D "$DIR" -l "$DIR/server.log" -w -t 30 \
        -o "-p $PORT -k $DIR -c listen_addresses=localhost -c fsync=off -c synchronous_commit=off -c full_page_writes=off -c max_connections=200" \
        start >/dev/null
fi
echo "postgresql://postgres@localhost:$PORT/postgres"
