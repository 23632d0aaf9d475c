#!/bin/sh
# Installs the build BUILD_DIR into a scratch prefix and checks that the
# programs land in bin/ and their manual pages in share/man/man1/.
cmake=$1
build=$2
prefix=$(mktemp -d) || exit 1
trap 'rm -rf "$prefix"' EXIT
"$cmake" --install "$build" --prefix "$prefix" >/dev/null || exit 1
status=0
for program in TILEFIX installer command.com tileview mkkit; do
  [ -x "$prefix/bin/$program" ] || { echo "missing: bin/$program"; status=1; }
  [ -f "$prefix/share/man/man1/$program.1" ] || { echo "missing: share/man/man1/$program.1"; status=1; }
done
exit "$status"
