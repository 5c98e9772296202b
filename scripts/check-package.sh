#!/usr/bin/env bash
# Checks the Debian package as a lab meets it, without installing it: lintian finds no error;
# unpacked into a temporary root, the programs run there as installed. As an unprivileged account
# with a temporary home, orvex --setup makes the application folder in a temporary XDG_DATA_HOME
# with the demo scenarios and the patient files, orvex-lab names that folder and its check passes
# on it, the desktop program starts on it offscreen and keeps running, and a data folder the
# account cannot make is refused with its path and cause. Runs as root (for runuser).
# Usage: scripts/check-package.sh build/orvex_<version>_<arch>.deb
set -euo pipefail
deb=${1:?usage: scripts/check-package.sh orvex_VERSION_ARCH.deb}
deb=$(realpath "$deb")
fail() {
    echo "check-package: $*" >&2
    exit 1
}

lintian --fail-on error "$deb"

work=$(mktemp -d /tmp/orvex-package.XXXXXX)
trap 'rm -rf "$work"' EXIT
chmod 755 "$work"
dpkg-deb -x "$deb" "$work/root"
mkdir "$work/home" "$work/data"
chown nobody "$work/home" "$work/data"
bin=$work/root/usr/bin
# A clean environment as a lab account's would be: nothing of this shell's leaks in.
as_nobody() {
    runuser -u nobody -- env -i PATH=/usr/bin:/bin HOME="$work/home" LANG=C.UTF-8 \
        XDG_DATA_HOME="${data_home:-$work/data}" QT_QPA_PLATFORM=offscreen "$@"
}

echo "== first start: orvex --setup"
as_nobody "$bin/orvex" --setup
folder=$work/data/orvex
for file in orvex.conf data/OrvexData.db; do
    [ -f "$folder/$file" ] || fail "the first start made no $folder/$file"
done
[ "$(stat -c %a "$folder/orvex.conf")" = 600 ] || fail "orvex.conf is not readable by its owner only"
installed=$(cd "$work/root/usr/share/orvex/Patients" && ls)
copied=$(cd "$folder/Patients" && ls)
[ "$installed" = "$copied" ] || fail "the patient files were not all copied into $folder/Patients"

echo "== orvex-lab on the result"
as_nobody "$bin/orvex-lab" --version | grep -qxF "Application folder: $folder" ||
    fail "orvex-lab --version does not name $folder"
as_nobody "$bin/orvex-lab" check

echo "== the desktop program starts on it and keeps running"
status=0
as_nobody timeout 5 "$bin/orvex" 2>"$work/stderr" || status=$?
if [ "$status" -ne 124 ] || grep -q '^orvex: ' "$work/stderr"; then
    cat "$work/stderr" >&2
    fail "the desktop program ended with status $status instead of showing its login screen"
fi

echo "== a data folder the account cannot make"
status=0
out=$(data_home=/ as_nobody "$bin/orvex" --setup 2>&1) || status=$?
[ "$status" -eq 1 ] || fail "--setup under / ended with status $status"
grep -qF "Orvex cannot create its application folder /orvex: Permission denied." <<<"$out" ||
    fail "unexpected message: $out"
echo "check-package: all checks passed"
