#!/usr/bin/env bash
# Builds the Debian packages into build/packages/: orvexcode, orvexcode-boardsim, orvexit-teacher and
# orvexit-servers, from the same build tree the tests use (the packages take only the programs and
# the content; tests and benchmarks have no install rules).
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
build="${ORVEX_BUILD_DIR:-$here/build}"
bash "$here/scripts/setup.sh"
rm -rf "$build/packages"
(cd "$build" && cpack -G DEB --config CPackConfig.cmake >/dev/null)
rm -rf "$build/packages/_CPack_Packages"
ls -1 "$build/packages"/*.deb
