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
# Its reset line is a FIFO beside the flash, which OrvexCode finds through ORVEX_BOARD_RESET.
reset="$flash.reset"
coproc BOARD { exec "$here/boardsim/boardsim" --flash "$flash" --model dex --reset-control "$reset"; }
trap 'kill "$BOARD_PID" 2>/dev/null || true' EXIT
read -r port <&"${BOARD[0]}"
echo "Simulated board on $port (flash in $flash)"

# The lessons in Korean when the locale is Korean, else in English; the free start page of the
# bundled content. The board is found through ORVEX_BOARD_PORT when a page asks to connect.
locale="${LC_ALL:-${LC_MESSAGES:-${LANG:-}}}"
case "$locale" in
  ko*) language=Korean ;;
  *) language=English ;;
esac
arguments=(OrvexCode Korea "$language" -Local -Free "$@")
export ORVEX_BOARD_PORT="$port" ORVEX_BOARD_RESET="$reset"

# The executable is named in lower case: the program folder also holds the lesson folder
# "OrvexCode/", and on Linux a file and a folder cannot share one name.
if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
  "$app/orvexcode" "${arguments[@]}"
  exit
fi

# No display: a virtual one, and a picture of the window once its first page has loaded (the
# program prints "Screenshot: <path>" when it has saved it).
shots="$build/screenshots"
mkdir -p "$shots"
echo "No display found: OrvexCode runs on a virtual display (Xvfb)."
ORVEX_SCREENSHOT="$shots/orvexcode-$(date +%Y%m%d-%H%M%S).png" \
  xvfb-run -a -s "-screen 0 1280x1024x24" "$app/orvexcode" "${arguments[@]}"
