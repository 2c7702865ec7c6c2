#!/usr/bin/env bash
# Builds the Debian package, unpacks it into a fresh root folder, starts the installed
# program as a normal user in screenshot mode and checks that its first start made the
# user's program folder from the delivered database.
#
#   scripts/package-test.sh [BUILD_DIR]     (as root: it adds the user kelvo-pkgtest)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
user=kelvo-pkgtest

fail() { echo "FAIL: $*" >&2; exit 1; }

cmake --build "$build" -j2 --target kelvo kelvo-admin
(cd "$build" && cpack -G DEB >/dev/null) || fail "cpack"
deb=$(ls -t "$build"/kelvo_*.deb | head -n 1)
echo "package: $deb"

contents=$(dpkg-deb -c "$deb")
for f in ./usr/bin/kelvo ./usr/bin/kelvo-admin ./usr/share/kelvo/Data/JQ_CardMgr.dat ./usr/share/kelvo/default.jpg \
         "./usr/share/kelvo/会员管理系统使用手册.htm" ./usr/share/applications/kelvo.desktop \
         ./usr/share/icons/hicolor/scalable/apps/kelvo.svg; do
  grep -qF " $f" <<<"$contents" || fail "$f missing from the package"
done
depends=$(dpkg-deb -f "$deb" Depends)
echo "depends: $depends"
for p in libqt6widgets6 libsqlcipher0 libcups2 qt6-qpa-plugins fonts-noto-cjk; do
  grep -q "$p" <<<"$depends" || fail "dependency $p not declared"
done
# Debian's own checks: errors fail, warnings (no manual page) are only shown.
if command -v lintian >/dev/null; then
  report=$(lintian --allow-root "$deb" 2>&1 || true)
  [ -n "$report" ] && echo "$report"
  grep -q '^E:' <<<"$report" && fail "lintian reports errors"
fi
if command -v desktop-file-validate >/dev/null; then
  desktop-file-validate packaging/kelvo.desktop || fail "desktop entry"
fi

root=$(mktemp -d /tmp/kelvo-root-XXXXXX)
home=$(mktemp -d /tmp/kelvo-home-XXXXXX)
shots=$(mktemp -d /tmp/kelvo-shots-XXXXXX)
trap 'rm -rf "$root" "$home" "$shots"' EXIT
dpkg -x "$deb" "$root"
chmod 755 "$root" "$home" "$shots"
id "$user" >/dev/null 2>&1 || useradd --system --no-create-home --shell /usr/sbin/nologin "$user"
chown "$user" "$home" "$shots"

runuser -u "$user" -- env -i HOME="$home" PATH=/usr/bin:/bin QT_QPA_PLATFORM=offscreen \
  "$root/usr/bin/kelvo" --screenshots "$shots" >/dev/null || fail "kelvo --screenshots as $user"

data="$home/.local/share/kelvo"
[ -f "$data/Data/JQ_CardMgr.dat" ] || fail "no program folder under $data"
[ -d "$data/backupData" ] && [ -d "$data/Picture" ] && [ -f "$data/default.jpg" ] || fail "program folder incomplete"
[ "$(stat -c %U "$data/Data/JQ_CardMgr.dat")" = "$user" ] || fail "the database does not belong to $user"
# The user's data is the user's only.
for d in "$data" "$data/Data" "$data/backupData" "$data/Picture"; do
  [ "$(stat -c %a "$d")" = 700 ] || fail "$d is not 0700 but $(stat -c %a "$d")"
done
[ "$(stat -c %a "$data/Data/JQ_CardMgr.dat")" = 600 ] || fail "the database is not 0600"
cmp -s "$data/Data/JQ_CardMgr.dat" "$root/usr/share/kelvo/Data/JQ_CardMgr.dat" || fail "not the delivered database"
"$root/usr/bin/kelvo-admin" check "$data/Data/JQ_CardMgr.dat" >/dev/null || fail "the user's database does not check"
[ -f "$shots/TFrm_BackUpRecover.png" ] && [ -f "$shots/WorkProgress.png" ] || fail "screenshots missing"
echo "installed program made $data on its first start; $(ls "$shots" | wc -l) screenshots"
