#!/usr/bin/env bash
# Kills a counter in the middle of its sales, returns, uses and recharges at random
# moments; after every kill the file must pass `kelvo-admin check`, books included.
#
#   scripts/checkout-kill-test.sh SIM ADMIN DELIVERED_DB [ROUNDS]
set -uo pipefail
sim=${1:?kelvo_counter_sim}
admin=${2:?kelvo-admin}
delivered=${3:?delivered database}
rounds=${4:-20}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

db="$work/counter.dat"
cp "$delivered" "$db" || fail "cannot copy $delivered"
sales() { "$admin" sql "$db" "select count(*) from T_MemberCostInfo" | tail -n 1; }

"$sim" "$db" setup || fail "setting up cards and goods"
"$sim" "$db" run >"$work/out" 2>&1 &
pid=$!
for _ in $(seq 100); do grep -q running "$work/out" && break; sleep 0.1; done
grep -q running "$work/out" || fail "the counter did not start: $(cat "$work/out")"

for ((i = 1; i <= rounds; i++)); do
  # Between 50 ms and 1 s of work, then kill -9.
  delay_ms=$(( 50 + RANDOM % 950 ))
  sleep "$(printf '%d.%03d' $((delay_ms / 1000)) $((delay_ms % 1000)))"
  kill -9 "$pid" 2>/dev/null
  wait "$pid" 2>/dev/null
  out=$("$admin" check "$db" 2>&1) || fail "round $i (kill after ${delay_ms} ms): $out"
  "$sim" "$db" run >"$work/out" 2>&1 &
  pid=$!
done
kill -9 "$pid" 2>/dev/null
wait "$pid" 2>/dev/null
"$admin" check "$db" >/dev/null 2>&1 || fail "after the last kill"
stored=$(sales)
[ "${stored:-0}" -gt 0 ] || fail "no consumption was stored"
echo "$rounds kills; $stored consumptions stored; the books balance after every kill"
