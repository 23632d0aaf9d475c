#!/usr/bin/env bash
# The Debian packages the kit's scripts need, and the set-up that installs
# the missing ones.  Sourced by scripts/install_demo.sh, scripts/dos_demo.sh,
# scripts/test.sh and .ci/run, or run as `bash scripts/packages.sh MODE`:
#   build  what building the programs and the sample installation use
#   dos    that, and what building the DOS programs and running them in DOSBox
#          use (scripts/dos_demo.sh)
#   windows that, and what building the Windows programs and running them
#          under wine use (the `windows` preset, scripts/windows_tests.sh)
#   test   all of it, and what the tests, the manual pages and the fuzzing use
# A package counts as present when the command or file that the build or the
# tests really use is there, not when dpkg lists it.  As root the missing ones
# are installed (apt-get update once, then one apt-get install); otherwise one
# line says what to install and the set-up fails.

kit_have_cmd() { command -v "$1" >/dev/null 2>&1; }

# The build program CMake drives: its default generator is Unix Makefiles
# unless CMAKE_GENERATOR names another.
kit_build_program() {
  case ${CMAKE_GENERATOR:-Unix Makefiles} in
    Ninja*) echo ninja ;;
    *) echo make ;;
  esac
}

# libFuzzer's runtime of the clang++ that the fuzz preset uses.
kit_have_fuzzer_runtime() {
  kit_have_cmd clang++ || return 1
  local dir
  dir=$(clang++ --print-resource-dir 2>/dev/null) || return 1
  [ -f "$dir/lib/linux/libclang_rt.fuzzer-$(uname -m).a" ]
}

# The DOS build compiles libstdc++'s headers for a 16-bit target; only the
# multilib files make that work, and a path that g++ prints says nothing of
# them, so the check is the build's own: one line that includes <string>,
# compiled with the DOS flags.
kit_have_16bit_gxx() {
  kit_have_cmd g++ || return 1
  printf '#include <string>\nint kit_probe() { return static_cast<int>(std::string("x").size()); }\n' |
    g++ -m16 -march=i386 -ffreestanding -fno-exceptions -fno-rtti -std=c++20 -x c++ -c -o /dev/null - \
      >/dev/null 2>&1
}

# The packages MODE needs that are missing, one per line.
kit_missing_packages() {
  local mode=$1
  need() {  # need MODE PACKAGE CHECK...: PACKAGE is missing when CHECK fails
    local for_mode=$1 package=$2
    shift 2
    if [ "$for_mode" = build ] || [ "$for_mode" = "$mode" ] || [ "$mode" = test ]; then
      "$@" || echo "$package"
    fi
  }
  local make_program
  make_program=$(kit_build_program)
  # mode  package          present when                                   needed by
  need build cmake           kit_have_cmd cmake                             # configuring every build
  if [ "$make_program" = ninja ]; then
    need build ninja-build   kit_have_cmd ninja                             # the build program of CMAKE_GENERATOR=Ninja
  else
    need build make          kit_have_cmd make                              # the build program of CMake's default generator
  fi
  need build g++             kit_have_cmd g++                               # compiling the programs (C++20, GCC 12 or later)
  need build libpng-dev      test -f /usr/include/png.h                     # tileview's contact sheets (libpng, which brings zlib)
  need test  libgtest-dev    test -f /usr/include/gtest/gtest.h             # the unit and program tests (GoogleTest)
  need test  tmux            kit_have_cmd tmux                              # the installer's tests in a real terminal
  need test  ncurses-bin     kit_have_cmd tic                               # those tests compile their terminal's description
  need test  groff-base      kit_have_cmd groff                             # the test that renders the manual pages
  need test  clang           kit_have_cmd clang++                           # the fuzz targets (libFuzzer is clang's)
  need test  libclang-rt-dev kit_have_fuzzer_runtime                        # libFuzzer's runtime, linked into the fuzz targets
  need dos   g++-multilib    kit_have_16bit_gxx                             # building the DOS programs (16-bit code over the 32-bit headers)
  need dos   binutils        kit_have_cmd objcopy                           # turning those into DOS executables
  need dos   dosbox          kit_have_cmd dosbox                            # running the DOS programs (the tests, the DOS demo)
  need test  zip             kit_have_cmd zip                               # mkkit's .ZIP of a kit
  need test  unzip           kit_have_cmd unzip                             # mkkit unpacks that .ZIP to prove it; its test lists it
  need windows g++-mingw-w64-x86-64 kit_have_cmd x86_64-w64-mingw32-g++-posix # the Windows programs (the posix thread model: std::thread)
  need windows wine          test -x /usr/bin/wine                          # running them and their tests (wine picks wine64 for 64-bit programs)
  need windows wine64        test -x /usr/lib/wine/wine64                   # the 64-bit loader that /usr/bin/wine starts
  need windows googletest    test -f /usr/src/googletest/CMakeLists.txt     # GoogleTest built with that compiler for the Windows tests
  unset -f need
}

# Installs what MODE needs and is missing; returns non-zero when it cannot.
kit_setup() {
  local mode=${1:?build, dos, windows or test}
  local missing
  missing=$(kit_missing_packages "$mode" | sort -u | tr '\n' ' ')
  missing=${missing% }
  [ -z "$missing" ] && return 0
  if [ "$(id -u)" != 0 ]; then
    echo "missing packages; install with: sudo apt-get install --no-install-recommends $missing" >&2
    return 1
  fi
  if ! kit_have_cmd apt-get; then
    echo "missing packages (Debian's names, no apt-get here): $missing" >&2
    return 1
  fi
  echo "== installing: $missing =="
  # shellcheck disable=SC2086  # one word per package
  apt-get update -q && DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends $missing ||
    return 1
  local still
  still=$(kit_missing_packages "$mode" | sort -u | tr '\n' ' ')
  if [ -n "$still" ]; then
    echo "still missing after the install: ${still% }" >&2
    return 1
  fi
}

if [ "${BASH_SOURCE[0]}" = "$0" ]; then
  set -euo pipefail
  case ${1:-} in
    build | dos | windows | test) kit_setup "$1" ;;
    *)
      echo "usage: bash scripts/packages.sh build|dos|windows|test" >&2
      exit 2
      ;;
  esac
fi
