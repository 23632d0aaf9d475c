#!/usr/bin/env bash
# exe_image.sh PROGRAM.EXE
#
# Checks what Windows reads of a kit program before it runs it: a console
# program, the manifest resource that says requestedExecutionLevel
# "asInvoker" (without it Windows asks for administrator rights before
# starting a program whose name holds "install" or "setup"), and imports
# from KERNEL32.dll and msvcrt.dll only, so that it needs no DLL of the
# compiler's beside it.
set -euo pipefail
exe=${1:?usage: exe_image.sh PROGRAM.EXE}
objdump=x86_64-w64-mingw32-objdump
failed=0
fail() {
  echo "FAIL: $*"
  failed=1
}

headers=$("$objdump" -p "$exe")
grep -q 'Subsystem.*(Windows CUI)' <<<"$headers" || fail "$exe is no console program"
imports=$(sed -n 's/^\s*DLL Name: //p' <<<"$headers" | sort -u | tr '\n' ' ')
[[ $imports == "KERNEL32.dll msvcrt.dll " ]] || fail "$exe imports $imports"
# The manifest is resource type 24 (RT_MANIFEST), id 1: its text lies in the
# resource section as written.
grep -q 'requestedExecutionLevel level="asInvoker"' "$exe" || fail "$exe has no asInvoker manifest"
"$objdump" -h "$exe" | grep -q '\.rsrc' || fail "$exe has no resource section"
[[ $failed == 0 ]] && echo "ok: $exe: a console program, imports $imports, manifest asInvoker"
exit "$failed"
