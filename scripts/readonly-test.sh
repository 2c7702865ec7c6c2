#!/usr/bin/env bash
# Start-up on a database that can be read but not written: a read-only mount and a full
# disk (tmpfs). The program must say so plainly at start-up and leave the file as it was.
# Root ignores file modes, so the test mounts; without root or mounts it is skipped (77).
#   readonly-test.sh STARTUP_CHECK DELIVERED_DB
set -euo pipefail
check=${1:?usage: readonly-test.sh STARTUP_CHECK DELIVERED_DB}
delivered=${2:?usage: readonly-test.sh STARTUP_CHECK DELIVERED_DB}

if [ "$(id -u)" != 0 ]; then
  echo "skipped: mounting needs root"
  exit 77
fi
work=$(mktemp -d)
mounts=()
cleanup() {
  for ((i = ${#mounts[@]} - 1; i >= 0; i--)); do umount "${mounts[i]}" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*"; exit 1; }

# A program folder on its own tmpfs of the given size (MB) holding a copy of the database.
folder() {
  mkdir -p "$1"
  if ! mount -t tmpfs -o "size=$2m" tmpfs "$1"; then
    echo "skipped: cannot mount tmpfs"
    exit 77
  fi
  mounts+=("$1")
  mkdir -p "$1/Data"
  cp "$delivered" "$1/Data/JQ_CardMgr.dat"
}
digest() { sha256sum < "$1/Data/JQ_CardMgr.dat"; }

# Runs the start-up; expects it to end (exit 1) with a message holding the given text.
expect_refused() {
  local dir=$1 text=$2 before out rc=0
  before=$(digest "$dir")
  out=$("$check" "$dir") || rc=$?
  echo "$out"
  [ "$rc" = 1 ] || fail "start-up on $dir did not end (exit $rc)"
  grep -q "^错误: $text" <<<"$out" || fail "no message \"$text\" for $dir"
  [ "$(digest "$dir")" = "$before" ] || fail "the database file in $dir changed"
  ! ls "$dir"/Data/*-journal >/dev/null 2>&1 || fail "a journal was left in $dir/Data"
}

# A writable copy opens: the check itself works.
folder "$work/rw" 64
"$check" "$work/rw" | grep -qx opened || fail "a writable copy did not open"

# Read-only: a read-only bind mount of a program folder.
folder "$work/src" 64
mkdir -p "$work/ro"
mount --bind -o ro "$work/src" "$work/ro"
mounts+=("$work/ro")
mount -o remount,bind,ro "$work/ro"
if touch "$work/ro/probe" 2>/dev/null; then fail "the bind mount is writable"; fi
expect_refused "$work/ro" "数据库文件是只读的"

# Full: a tmpfs filled up to its last block after the copy.
folder "$work/full" 4
dd if=/dev/zero of="$work/full/filler" bs=4k 2>/dev/null || true
expect_refused "$work/full" "磁盘空间已满"

echo "read-only and full-disk start-up: ok"
