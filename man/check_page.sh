#!/bin/sh
# Renders one manual page as man does (groff's man macros, UTF-8 terminal)
# and fails on any warning, and on a page that lacks one of the sections
# every page of the kit has.
page=$1
command -v groff >/dev/null 2>&1 || { echo "groff is needed (Debian package groff-base)"; exit 1; }
work=$(mktemp -d) || exit 1
trap 'rm -rf "$work"' EXIT
status=0
LC_ALL=C.UTF-8 groff -man -Tutf8 -ww "$page" >"$work/text" 2>"$work/warnings" || status=1
if [ -s "$work/warnings" ]; then
  cat "$work/warnings"
  status=1
fi
for section in NAME SYNOPSIS DESCRIPTION OPTIONS FILES "EXIT STATUS" "DIFFERENCES FROM THE DOS PROGRAM" EXAMPLES; do
  # Headings are bold, overstruck character by character: strip that first.
  if ! sed 's/.\x08//g' "$work/text" | grep -qx "$section"; then
    echo "$page: no section $section"
    status=1
  fi
done
exit "$status"
