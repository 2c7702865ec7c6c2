#!/usr/bin/env bash
# Four counters sell, return, use, recharge and transfer on the same cards and goods at
# once for a bounded time. Afterwards the books balance (every balance and stock equals
# its ledger), no consumption number repeats, and the stored consumptions and recharges
# are exactly those the counters were told were stored.
#
#   scripts/counter-load-test.sh SIM ADMIN DELIVERED_DB [SECONDS [server]]
#
# With "server" the counters share a fresh database on the PostgreSQL server whose URL
# KELVO_TEST_PG gives (skipped, exit 77, when it is not set).
set -uo pipefail
sim=${1:?kelvo_counter_sim}
admin=${2:?kelvo-admin}
delivered=${3:?delivered database}
seconds=${4:-20}
engine=${5:-file}

work=$(mktemp -d)
fail() { echo "FAIL: $*" >&2; exit 1; }

if [ "$engine" = server ]; then
  [ -n "${KELVO_TEST_PG:-}" ] || { echo "KELVO_TEST_PG is not set: no server to run on"; exit 77; }
  name="kelvo_load$$"
  db="${KELVO_TEST_PG%/*}/$name"
  trap 'psql -q "$KELVO_TEST_PG" -c "DROP DATABASE IF EXISTS $name WITH (FORCE)" >/dev/null 2>&1; rm -rf "$work"' EXIT
  psql -q "$KELVO_TEST_PG" -c "CREATE DATABASE $name" >/dev/null || fail "cannot create $name on the server"
  "$admin" initdb "$db" || fail "initdb on the server"
else
  trap 'rm -rf "$work"' EXIT
  db="$work/shop.dat"
  cp "$delivered" "$db" || fail "cannot copy $delivered"
fi
"$sim" "$db" setup || fail "setting up cards and goods"
opening_recharges=$("$admin" sql "$db" "select count(*) from T_CardPutMoney" | tail -n 1)

pids=()
for n in 1 2 3 4; do
  "$sim" "$db" run "$seconds" "$work/journal$n" "$n" >/dev/null 2>"$work/err$n" &
  pids+=($!)
done
for n in 0 1 2 3; do
  wait "${pids[$n]}" || fail "counter $((n + 1)) ended with an error: $(cat "$work/err$((n + 1))")"
done

out=$("$admin" check "$db" 2>&1) || fail "the books do not balance: $out"

cat "$work"/journal* >"$work/journal"
grep '^consumption ' "$work/journal" | cut -d' ' -f2 | sort >"$work/told"
"$admin" sql "$db" "select CostID from T_MemberCostInfo order by CostID" | tail -n +2 | sort >"$work/stored"
[ -s "$work/told" ] || fail "no consumption was stored"
[ -z "$(uniq -d "$work/stored")" ] || fail "consumption numbers repeat: $(uniq -d "$work/stored" | head -3)"
diff -q "$work/told" "$work/stored" >/dev/null \
  || fail "stored consumptions differ from those reported: $(diff "$work/told" "$work/stored" | head -5)"

told_recharges=$(grep -c '^recharge ' "$work/journal")
stored_recharges=$("$admin" sql "$db" "select count(*) from T_CardPutMoney" | tail -n 1)
[ "$((stored_recharges - opening_recharges))" -eq "$told_recharges" ] \
  || fail "$told_recharges recharges reported, $((stored_recharges - opening_recharges)) stored"

echo "4 counters, ${seconds} s: $(wc -l <"$work/told") consumptions, $told_recharges recharges," \
     "$(grep -c '^transfer ' "$work/journal") transfers; books balanced, numbers unique, nothing lost"
