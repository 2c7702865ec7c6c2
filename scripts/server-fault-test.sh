#!/usr/bin/env bash
# A counter keeps selling while its PostgreSQL server is stopped and started twice. Each
# operation is stored whole or refused; the counter reconnects and goes on storing; the
# books balance and every consumption it was told was stored is there, no other.
#
#   scripts/server-fault-test.sh SIM ADMIN
# Runs a private cluster (not the suites' shared one), since it stops its server.
set -uo pipefail
sim=${1:?kelvo_counter_sim}
admin=${2:?kelvo-admin}
here=$(cd "$(dirname "$0")" && pwd)

work=$(mktemp -d)
chmod 0755 "$work"
cluster="$work/cluster"
port=$((56000 + RANDOM % 1000))
BIN=/usr/lib/postgresql/15/bin
as_owner() { if [ "$(id -u)" -eq 0 ]; then runuser -u postgres -- "$@"; else "$@"; fi; }
cleanup() {
  [ -n "${pid:-}" ] && kill -9 "$pid" 2>/dev/null
  as_owner "$BIN/pg_ctl" -D "$cluster" -m immediate stop >/dev/null 2>&1
  [ -n "${KEEP:-}" ] || rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; [ -f "$cluster/server.log" ] && tail -5 "$cluster/server.log" >&2; exit 1; }

base=$(bash "$here/pg-test-setup.sh" "$cluster" "$port") || fail "cannot start a cluster"
url="${base%/postgres}/kelvo_fault"
psql -q "$base" -c "create database kelvo_fault" >/dev/null || fail "cannot create the database"
"$admin" initdb "$url" >/dev/null || fail "initdb $url"
"$sim" "$url" setup || fail "setting up cards and goods"

stored_count() { "$admin" sql "$url" "select count(*) from T_MemberCostInfo" | tail -n 1; }
restart() {
  as_owner "$BIN/pg_ctl" -D "$cluster" -m fast -w stop >/dev/null || fail "stopping the server"
  sleep 2
  as_owner "$BIN/pg_ctl" -D "$cluster" -l "$cluster/server.log" -w -t 30 \
    -o "-p $port -k $cluster -c listen_addresses=localhost" start >/dev/null || fail "starting the server"
}

"$sim" "$url" run 16 "$work/journal" 7 >/dev/null 2>"$work/err" &
pid=$!
sleep 3
restart
sleep 3
restart
sleep 2
stored_before=$(grep -c '^consumption ' "$work/journal")
wait "$pid" || fail "the counter ended with an error: $(cat "$work/err")"
pid=
[ "$(grep -c '^consumption ' "$work/journal")" -gt "$stored_before" ] \
  || fail "the counter stored nothing after the server came back"

out=$("$admin" check "$url" 2>&1) || fail "the books do not balance: $out"
grep '^consumption ' "$work/journal" | cut -d' ' -f2 | sort >"$work/told"
"$admin" sql "$url" "select CostID from T_MemberCostInfo order by CostID" | tail -n +2 | sort >"$work/stored"
# Every consumption reported as stored is there. One whose commit was cut off by the
# restart may be stored although reported as failed (the counter says so); no more of
# those than failures reported.
missing=$(comm -23 "$work/told" "$work/stored" | head -3)
[ -z "$missing" ] || fail "reported as stored but missing: $missing"
extra=$(comm -13 "$work/told" "$work/stored" | wc -l)
failed=$(grep -c '^failed' "$work/journal")
[ "$extra" -le "$failed" ] || fail "$extra consumptions stored beyond those reported, with $failed failures"
[ "$failed" -gt 0 ] || fail "no operation failed while the server was down"
echo "two server restarts: $(wc -l <"$work/told") consumptions stored as reported, $failed operations failed" \
     "while the server was away ($extra of them stored at the moment of the cut); the counter reconnected"
