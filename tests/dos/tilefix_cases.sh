#!/usr/bin/env bash
# tilefix_cases.sh DOS_BUILD_DIR TOOL_CASES TILEFIX
#
# Runs every case of tests/tool/case_table.cc through TILEFIX.EXE of the DOS
# build in DOS_BUILD_DIR, in one DOSBox run (the batch that TOOL_CASES
# writes), and then has TOOL_CASES compare each with what the POSIX program
# TILEFIX does in the same case: every line (CR LF on DOS), the exit status
# and every file left behind, byte for byte.
set -euo pipefail

build=${1:?usage: tilefix_cases.sh DOS_BUILD_DIR TOOL_CASES TILEFIX}
tool_cases=${2:?usage: tilefix_cases.sh DOS_BUILD_DIR TOOL_CASES TILEFIX}
tilefix=${3:?usage: tilefix_cases.sh DOS_BUILD_DIR TOOL_CASES TILEFIX}

fail() {
  echo "FAIL: $*"
  exit 1
}

command -v dosbox >/dev/null 2>&1 || fail "dosbox not found: install the Debian package dosbox to run the DOS tests"
here=$(cd "$(dirname "$0")" && pwd)
[[ -f $build/bin/TILEFIX.EXE ]] || fail "$build/bin/TILEFIX.EXE is missing: the DOS build (build_dos.sh) did not run"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$tool_cases" write "$work"
cp "$build/bin/TILEFIX.EXE" "$work/"
"$here/run_dosbox.sh" "$work" RUN.BAT 80 || fail "DOSBox did not run the batch"
"$tool_cases" compare "$work" "$tilefix"
