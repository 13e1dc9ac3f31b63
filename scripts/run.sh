#!/usr/bin/env bash
# Sets up the machine, builds everything and runs the main job: OrvexCode on the bundled local
# content with the simulated board.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
build="${ORVEX_BUILD_DIR:-$here/build}"
bash "$here/scripts/setup.sh"
app="$build/app"

# The simulated board keeps its flash between runs, as a real board would.
flash="${XDG_DATA_HOME:-$HOME/.local/share}/orvexit/boardsim-flash"
mkdir -p "$flash"
coproc BOARD { exec "$here/boardsim/boardsim" --flash "$flash" --model dex; }
trap 'kill "$BOARD_PID" 2>/dev/null || true' EXIT
read -r port <&"${BOARD[0]}"
echo "Simulated board on $port (flash in $flash)"

# The executable is named in lower case: the program folder also holds the lesson folder
# "OrvexCode/", and on Linux a file and a folder cannot share one name.
if [ -x "$app/orvexcode" ] && [ -f "$app/orvexcode" ]; then
  ORVEX_BOARD_PORT="$port" "$app/orvexcode" OrvexCode Korea Korean -Local "$@"
  exit
fi
echo "Built into $app. The OrvexCode program itself is not part of the tree yet; once it is, this"
echo "command starts"
echo "  $app/orvexcode OrvexCode Korea Korean -Local"
echo "on the bundled content, with the simulated board above as its serial port."
echo "What is there now: the lesson pages ($app/OrvexCode/), the board library ($app/common/py/),"
echo "the lesson converter ($app/orvex2html) and the driver launcher ($app/driver)."
