#!/usr/bin/env bash
# tools/check-tools.sh against the tree's own lists, and against a package list
# with one package taken out: it must fail and name the program and the package.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

"$root/tools/check-tools.sh" >"$work/out" 2>&1 || { cat "$work/out"; fail "the tree's own lists do not pass"; }

# Taken out: xset's package; also a program no package has, and a Python module no package has.
grep -vx 'x11-xserver-utils' "$root/tools/packages.txt" >"$work/packages.txt"
printf '%s\n' '# tools of this trial' 'xset  # the display tests' 'grep' 'dv-no-such-program' 'python3:dv_no_such_module' 'python3:PIL' >"$work/tools.txt"
if "$root/tools/check-tools.sh" "$work/packages.txt" "$work/tools.txt" >"$work/out" 2>&1; then
  cat "$work/out"
  fail "passed without x11-xserver-utils"
fi
cat "$work/out"
grep -q 'xset (/usr/bin/xset) comes from package x11-xserver-utils' "$work/out" || fail "xset and x11-xserver-utils not named"
grep -q 'dv-no-such-program is not installed' "$work/out" || fail "the missing program not named"
grep -q 'Python module dv_no_such_module cannot be imported' "$work/out" || fail "the missing module not named"
! grep -q 'grep\b.*comes from\|PIL.*comes from' "$work/out" || fail "an essential or listed package refused"
grep -q '3 of the tools' "$work/out" || fail "wrong count"
echo "ok"
