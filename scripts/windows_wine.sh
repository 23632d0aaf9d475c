#!/usr/bin/env bash
# windows_wine.sh start|stop PREFIX
#
# The wine that the Windows tests run under (the `windows` preset's ctest
# runs `start` before the first of them and `stop` after the last, as a
# fixture).  PREFIX is a wine prefix of the build's own, made on the first
# start: a console can be made without a display only with the null graphics
# driver.  `start` leaves the wine server and its services running with
# every output of theirs sent to /dev/null: started by a test instead, they
# would hold that test's output pipe open, and ctest would wait seconds
# after each test for them (or for ever, for a persistent server).  `stop`
# ends them.
set -euo pipefail

action=${1:?usage: windows_wine.sh start|stop PREFIX}
prefix=${2:?usage: windows_wine.sh start|stop PREFIX}

export WINEPREFIX=$prefix WINEDEBUG=-all LANG=C.UTF-8
# No installers of wine's .NET and HTML engines when the prefix is made.
export WINEDLLOVERRIDES="mscoree,mshtml="
unset DISPLAY WAYLAND_DISPLAY

quiet() { "$@" </dev/null >/dev/null 2>&1; }

case $action in
  start)
    command -v wine >/dev/null 2>&1 || {
      echo "wine not found: install the Debian packages wine and wine64 (bash scripts/packages.sh windows)"
      exit 1
    }
    if [[ ! -f $prefix/.kit-ready ]]; then
      rm -rf "$prefix"
      mkdir -p "$prefix"
      quiet wineboot -i
      quiet wine reg add 'HKCU\Software\Wine\Drivers' /v Graphics /d null /f
      quiet wineserver -w
      touch "$prefix/.kit-ready"
    fi
    # A server that is running already (an earlier run that was cut short)
    # serves as well.
    quiet wineserver -p || true
    quiet wine cmd /c exit
    echo "wine started in $prefix"
    ;;
  stop)
    quiet wineserver -k || true
    echo "wine stopped"
    ;;
  *)
    echo "usage: windows_wine.sh start|stop PREFIX" >&2
    exit 2
    ;;
esac
