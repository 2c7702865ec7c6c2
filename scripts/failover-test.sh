#!/usr/bin/env bash
# A primary and a hot standby (streaming replication, synchronous: a commit is reported
# only once the standby has it); four counters sell on the primary through the
# multi-host URL; the primary is killed and the standby promoted. Each counter reconnects
# to the new primary and goes on storing; the books balance, consumption numbers are
# unique, and every consumption and recharge a counter was told was stored is there
# (one cut off at the moment of the kill may be stored although reported as failed).
#
#   scripts/failover-test.sh SIM ADMIN
# Two private clusters on localhost (never the suites' shared one).
set -uo pipefail
sim=${1:?kelvo_counter_sim}
admin=${2:?kelvo-admin}
BIN=/usr/lib/postgresql/15/bin
[ -x "$BIN/pg_basebackup" ] || { echo "no PostgreSQL 15 binaries"; exit 77; }

work=$(mktemp -d)
chmod 0755 "$work"
primary="$work/primary"
standby="$work/standby"
p1=$((57000 + RANDOM % 500))
p2=$((p1 + 500))
as_owner() { if [ "$(id -u)" -eq 0 ]; then runuser -u postgres -- "$@"; else "$@"; fi; }
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill -9 "$p" 2>/dev/null; done
  as_owner "$BIN/pg_ctl" -D "$primary" -m immediate stop >/dev/null 2>&1
  as_owner "$BIN/pg_ctl" -D "$standby" -m immediate stop >/dev/null 2>&1
  [ -n "${KEEP:-}" ] || rm -rf "$work"
}
trap cleanup EXIT
fail() {
  echo "FAIL: $*" >&2
  for c in "$primary" "$standby"; do [ -f "$c/server.log" ] && tail -3 "$c/server.log" >&2; done
  exit 1
}
start() {   # DIR PORT [OPTIONS]
  as_owner "$BIN/pg_ctl" -D "$1" -l "$1/server.log" -w -t 60 \
    -o "-p $2 -k $1 -c listen_addresses=localhost -c fsync=off -c full_page_writes=off -c hot_standby=on ${3:-}" \
    start >/dev/null
}

mkdir -p "$primary" && { [ "$(id -u)" -ne 0 ] || chown postgres:postgres "$work" "$primary"; }
chmod 0700 "$primary"
as_owner "$BIN/initdb" -D "$primary" -A trust -U postgres -E UTF8 --locale=C.UTF-8 >"$work/initdb.log" 2>&1 \
  || fail "initdb: $(tail -3 "$work/initdb.log")"
# Commits wait for the standby; the promoted standby has none and commits alone.
start "$primary" "$p1" "-c synchronous_standby_names=*" || fail "cannot start the primary"
as_owner "$BIN/pg_basebackup" -h localhost -p "$p1" -U postgres -D "$standby" -R -X stream >/dev/null 2>&1 \
  || fail "cannot copy the primary to the standby"
# The standby is no primary of its own, and names itself for the primary's list.
echo "primary_conninfo = 'host=localhost port=$p1 user=postgres application_name=standby'" \
  | as_owner tee -a "$standby/postgresql.auto.conf" >/dev/null
start "$standby" "$p2" || fail "cannot start the standby"

psql -q "postgresql://postgres@localhost:$p1/postgres" -c "create database kelvo_failover" >/dev/null \
  || fail "cannot create the database"
one="postgresql://postgres@localhost:$p1/kelvo_failover"
url="postgresql://postgres@localhost:$p1,localhost:$p2/kelvo_failover?target_session_attrs=read-write&connect_timeout=3"
"$admin" initdb "$one" >/dev/null || fail "initdb $one"
"$sim" "$url" setup || fail "setting up cards and goods"
opening_recharges=$("$admin" sql "$url" "select count(*) from T_CardPutMoney" | tail -n 1)
state=$(psql -Atq "postgresql://postgres@localhost:$p1/postgres" -c "select sync_state from pg_stat_replication")
[ "$state" = sync ] || fail "the standby does not replicate synchronously ($state)"

for n in 1 2 3 4; do
  "$sim" "$url" run 24 "$work/journal$n" "$n" >/dev/null 2>"$work/err$n" &
  pids+=($!)
done
sleep 8
as_owner "$BIN/pg_ctl" -D "$primary" -m immediate stop >/dev/null || fail "cannot kill the primary"
cat "$work"/journal* | grep -c '^consumption ' >"$work/before"
sleep 2
as_owner "$BIN/pg_ctl" -D "$standby" -w promote >/dev/null || fail "cannot promote the standby"
for n in 0 1 2 3; do
  wait "${pids[$n]}" || fail "counter $((n + 1)) ended with an error: $(cat "$work/err$((n + 1))")"
done
pids=()

for n in 1 2 3 4; do
  # Every counter stored again after the fail-over: its last line is no failure.
  [ "$(tail -n 1 "$work/journal$n")" != failed ] || fail "counter $n did not come back"
done
cat "$work"/journal* >"$work/journal"
[ "$(grep -c '^consumption ' "$work/journal")" -gt "$(cat "$work/before")" ] \
  || fail "nothing was stored on the new primary"
out=$("$admin" check "$url" 2>&1) || fail "the books do not balance: $out"
grep '^consumption ' "$work/journal" | cut -d' ' -f2 | sort >"$work/told"
"$admin" sql "$url" "select CostID from T_MemberCostInfo order by CostID" | tail -n +2 | sort >"$work/stored"
[ -z "$(uniq -d "$work/stored")" ] || fail "consumption numbers repeat: $(uniq -d "$work/stored" | head -3)"
missing=$(comm -23 "$work/told" "$work/stored" | head -3)
[ -z "$missing" ] || fail "reported as stored but missing after the fail-over: $missing"
failed=$(grep -c '^failed' "$work/journal")
extra=$(comm -13 "$work/told" "$work/stored" | wc -l)
[ "$extra" -le "$failed" ] || fail "$extra consumptions stored beyond those reported, with $failed failures"
[ "$failed" -gt 0 ] || fail "no operation failed while the primary was away"
told_recharges=$(grep -c '^recharge ' "$work/journal")
stored_recharges=$("$admin" sql "$url" "select count(*) from T_CardPutMoney" | tail -n 1)
[ "$((stored_recharges - opening_recharges))" -ge "$told_recharges" ] \
  || fail "$told_recharges recharges reported, $((stored_recharges - opening_recharges)) stored"
echo "fail-over: $(wc -l <"$work/told") consumptions and $told_recharges recharges stored as reported," \
     "$failed operations failed while the primary was away ($extra of them stored at the cut);" \
     "every counter went on on the new primary"
