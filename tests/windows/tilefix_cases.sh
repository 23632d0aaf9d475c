#!/usr/bin/env bash
# tilefix_cases.sh TOOL_CASES POSIX_TILEFIX TILEFIX.EXE
#
# Runs every case of tests/tool/case_table.cc that every host runs through
# TILEFIX.EXE under wine, each in its own directory, and then has
# TOOL_CASES (a POSIX program) compare each with what the POSIX TILEFIX does
# in the same case: every line (CR LF on Windows), the exit status and every
# file left behind, byte for byte.  Wine is set up by the caller
# (scripts/windows_wine.sh, through the environment).
set -euo pipefail

usage="usage: tilefix_cases.sh TOOL_CASES POSIX_TILEFIX TILEFIX.EXE"
tool_cases=${1:?$usage}
tilefix=${2:?$usage}
exe=${3:?$usage}

fail() {
  echo "FAIL: $*"
  exit 1
}

command -v wine >/dev/null 2>&1 || fail "wine not found: install the Debian packages wine and wine64"
[[ -x $tool_cases && -x $tilefix ]] || fail "$tool_cases or $tilefix is missing: the POSIX tools were not built"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$tool_cases" write "$work" >/dev/null
cp "$exe" "$work/TILEFIX.EXE"
# The arguments are words without blanks; none is to be expanded.
set -f
count=0
while read -r name args; do
  status=0
  # shellcheck disable=SC2086  # one argument a word
  (cd "$work/$name" && wine "$work/TILEFIX.EXE" $args >"$work/RES/$name.OUT" </dev/null) || status=$?
  echo "status $status" >"$work/RES/$name.ST"
  count=$((count + 1))
done < <("$tool_cases" list)
set +f
echo "$count cases run under wine"
"$tool_cases" compare "$work" "$tilefix" --every-host
