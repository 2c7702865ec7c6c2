#!/usr/bin/env bash
# Kills `kelvo-admin restore` at random moments and checks that the database is always
# whole: it passes `kelvo-admin check` and holds either the old data or the restored
# data, never a mix.
#
#   scripts/restore-kill-test.sh ADMIN DELIVERED_DB [ROUNDS]
set -uo pipefail
admin=${1:?kelvo-admin}
delivered=${2:?delivered database}
rounds=${3:-24}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

fail() { echo "FAIL: $*" >&2; exit 1; }

# Two databases that differ in every table the demo fills; large enough that a restore
# takes a noticeable time.
cp "$delivered" "$work/old.dat" && cp "$delivered" "$work/new.dat" || fail "cannot copy $delivered"
"$admin" demo "$work/old.dat" --members 1500 --sales 20000 --goods 800 >/dev/null || fail "demo old"
"$admin" demo "$work/new.dat" --members 400 --sales 5000 --goods 300 >/dev/null || fail "demo new"

fingerprint() {
  "$admin" sql "$1" "select (select count(*) from T_MemberInfo) as m, (select count(*) from T_MemberCostInfo) as c, (select count(*) from T_GoodsCostDetailInfo) as g, (select count(*) from D_GoodsStore) as s" | tail -n 1
}
old=$(fingerprint "$work/old.dat")
new=$(fingerprint "$work/new.dat")
[ -n "$old" ] && [ "$old" != "$new" ] || fail "fingerprints: '$old' '$new'"

# How long one restore takes, to spread the kills over it.
cp "$work/old.dat" "$work/db.dat"
start=$(date +%s%N)
"$admin" restore "$work/db.dat" "$work/new.dat" >/dev/null 2>&1 || fail "a restore without a kill failed"
duration_us=$(( ($(date +%s%N) - start) / 1000 ))
[ "$(fingerprint "$work/db.dat")" = "$new" ] || fail "the restored database is not the backup"
echo "one restore takes $((duration_us / 1000)) ms"

olds=0 news=0
for ((i = 1; i <= rounds; i++)); do
  rm -f "$work"/db.dat*
  cp "$work/old.dat" "$work/db.dat"
  "$admin" restore "$work/db.dat" "$work/new.dat" >/dev/null 2>&1 &
  pid=$!
  delay_us=$(( (RANDOM * 32768 + RANDOM) % (duration_us + 1) ))
  sleep "$(printf '%d.%06d' $((delay_us / 1000000)) $((delay_us % 1000000)))"
  kill -9 "$pid" 2>/dev/null
  wait "$pid" 2>/dev/null
  "$admin" check "$work/db.dat" >"$work/check.out" 2>&1 || { cat "$work/check.out"; ls -la "$work"; fail "round $i (kill after ${delay_us} us): check failed"; }
  f=$(fingerprint "$work/db.dat")
  if [ "$f" = "$old" ]; then
    olds=$((olds + 1))
  elif [ "$f" = "$new" ]; then
    news=$((news + 1))
  else
    fail "round $i (kill after ${delay_us} us): neither old nor new data: '$f'"
  fi
done
echo "after $rounds kills: $olds times the old data, $news times the restored data, always whole"
