#!/usr/bin/env bash
# Sets up the machine, builds everything and runs every test.
#   bash scripts/test.sh             the whole suite on the normal build
#   bash scripts/test.sh --sanitize  the tests that need no display, built once with ThreadSanitizer
#                                    and once with AddressSanitizer + UndefinedBehaviorSanitizer; any
#                                    sanitizer report fails the run
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
build="${ORVEX_BUILD_DIR:-$here/build}"
mode="${1:-}"
case "$mode" in
  "" | --sanitize) ;;
  *) echo "usage: $0 [--sanitize]" >&2; exit 2 ;;
esac
bash "$here/scripts/setup.sh"

# name:compiler flags. The sanitized trees leave out the windows, the benchmarks and the fuzz targets.
sanitized=(
  "tsan:-fsanitize=thread"
  "asan:-fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer"
)
if [ "$mode" = --sanitize ]; then
  export CCACHE_BASEDIR="$here" CCACHE_NOHASHDIR=1
  for entry in "${sanitized[@]}"; do
    name="${entry%%:*}" flags="${entry#*:}"
    cmake -S "$here" -B "$build-$name" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
      -DORVEX_BUILD_GUI=OFF -DORVEX_BUILD_BENCHMARKS=OFF \
      -DCMAKE_C_FLAGS="$flags" -DCMAKE_CXX_FLAGS="$flags" \
      -DCMAKE_EXE_LINKER_FLAGS="$flags" >/dev/null
    cmake --build "$build-$name"
  done
fi

# Tests get their own folders for state, data and runtime files.
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
export XDG_STATE_HOME="$scratch/state" XDG_DATA_HOME="$scratch/data" XDG_CACHE_HOME="$scratch/cache"
export XDG_RUNTIME_DIR="$scratch/run" TMPDIR="$scratch/tmp" QT_QPA_PLATFORM=offscreen
# Shared-memory slots are per user, not per folder: the tests' slots carry a name of their own, so
# that they never meet the slots of an OrvexCode the user runs (or one that crashed).
export ORVEX_SLOT_PREFIX="test-$(basename "$scratch")"
mkdir -p "$XDG_RUNTIME_DIR" "$TMPDIR" && chmod 700 "$XDG_RUNTIME_DIR"

if [ "$mode" != --sanitize ]; then
  cd "$build"
  ctest --output-on-failure -j2 --timeout 600
  exit
fi

# A report ends the test with a failure; the simulated board's own tests run no C++ and are left out.
export TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1"
export ASAN_OPTIONS="halt_on_error=1 detect_leaks=1 abort_on_error=0"
export UBSAN_OPTIONS="halt_on_error=1 print_stacktrace=1"
for entry in "${sanitized[@]}"; do
  name="${entry%%:*}"
  echo "== tests built with ${entry#*:}"
  (cd "$build-$name" && ctest --output-on-failure -j2 --timeout 900 -LE boardsim)
done
