#!/usr/bin/env bash
# run_dosbox.sh DIR BATCH [SECONDS [DIR_D]]
#
# Runs DOSBox without a window, with host folder DIR as drive C: (and DIR_D,
# when given, as drive D:) and C:\ as the current directory, calls the batch
# file BATCH (a name in DIR) and exits.  Whatever the batch leaves in the
# folders (redirected output, dumps) is for the caller to check.  DOSBox is
# killed after SECONDS (default 120): a program that hangs never returns by
# itself.  DOSBOX_CYCLES sets the emulated CPU's speed (default max, as fast
# as the host allows; auto is the players' default, 3000 instructions a
# millisecond for real-mode programs).
#
# With DOSBOX_AS_USER=1, DOSBox runs as a user who is not root, as the
# players run it: under root, as user and group 65534 (nobody), who must be
# able to write the folders (the caller makes them so), and to whom a host
# file without write permission for others is one that cannot be written.
#
# Status 0 when DOSBox ran the batch; 124 when it was killed, DOSBox's own
# status when it failed; 1 on anything else.  mkkit proves a kit through it
# too (installed as libexec/mkkit/run_dosbox.sh).
set -euo pipefail

dir=${1:?usage: run_dosbox.sh DIR BATCH [SECONDS]}
batch=${2:?usage: run_dosbox.sh DIR BATCH [SECONDS]}
seconds=${3:-120}
dir_d=${4:-}

if ! command -v dosbox >/dev/null 2>&1; then
  echo "run_dosbox.sh: dosbox not found (install the Debian package dosbox)" >&2
  exit 1
fi
[[ -d $dir ]] || { echo "run_dosbox.sh: no directory $dir" >&2; exit 1; }
[[ -f $dir/$batch ]] || { echo "run_dosbox.sh: no batch file $dir/$batch" >&2; exit 1; }
[[ -z $dir_d || -d $dir_d ]] || { echo "run_dosbox.sh: no directory $dir_d" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

as_user=()
if [[ ${DOSBOX_AS_USER:-} == 1 && $(id -u) == 0 ]]; then
  as_user=(setpriv --reuid=65534 --regid=65534 --clear-groups --)
  chmod 0777 "$work"
  folders=("$dir")
  [[ -z $dir_d ]] || folders+=("$dir_d")
  for d in "${folders[@]}"; do
    "${as_user[@]}" test -w "$d" -a -x "$d" || { echo "run_dosbox.sh: user 65534 cannot write $d" >&2; exit 1; }
  done
fi

# The [autoexec] section stays short: DOSBox cuts one longer than about
# 4 KiB, so the commands live in the batch file.
mount_d=
[[ -z $dir_d ]] || mount_d="mount d \"$(cd "$dir_d" && pwd)\""
cat >"$work/dosbox.conf" <<CONF
[sdl]
output=surface
[cpu]
core=normal
cycles=${DOSBOX_CYCLES:-max}
[mixer]
nosound=true
[speaker]
pcspeaker=false
[autoexec]
mount c "$(cd "$dir" && pwd)"
$mount_d
c:
call $batch
exit
CONF

# HOME points into the scratch folder: DOSBox writes its default
# configuration there on a first run.
status=0
HOME=$work SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy \
  timeout --kill-after=5 "$seconds" "${as_user[@]}" dosbox -conf "$work/dosbox.conf" -noconsole \
  >"$work/dosbox.log" 2>&1 || status=$?
if [[ $status == 124 || $status == 137 ]]; then
  echo "run_dosbox.sh: DOSBox did not finish within $seconds s (a DOS program hung?)" >&2
  exit 124
fi
if [[ $status != 0 ]]; then
  echo "run_dosbox.sh: DOSBox failed with status $status:" >&2
  cat "$work/dosbox.log" >&2
  exit "$status"
fi
