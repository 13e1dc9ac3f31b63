#!/usr/bin/env bash
# Sets up the machine, builds everything and runs the main job: OrvexCode on the bundled local
# content with the simulated board.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
build="${ORVEX_BUILD_DIR:-$here/build}"
bash "$here/scripts/setup.sh"
app="$build/app"
if [ -x "$app/OrvexCode" ]; then
  exec "$app/OrvexCode" OrvexCode Korea Korean -Local "$@"
fi
echo "Built into $app. OrvexCode itself is not part of the tree yet; once it is, this command starts"
echo "  $app/OrvexCode OrvexCode Korea Korean -Local"
echo "on the bundled content, with the simulated board (boardsim/boardsim) as its serial port."
ls "$app"
