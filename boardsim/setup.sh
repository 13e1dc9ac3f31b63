#!/bin/sh
# Installs what the simulated board needs: Node.js and Python 3 from Debian, and MicroPython's
# WebAssembly build from the npm registry into boardsim/node_modules (versions pinned by
# package-lock.json). Running it again changes nothing once everything is in place.
set -eu
here=$(cd "$(dirname "$0")" && pwd)

missing=""
command -v node >/dev/null 2>&1 || missing="$missing nodejs"
command -v npm >/dev/null 2>&1 || missing="$missing npm"
command -v python3 >/dev/null 2>&1 || missing="$missing python3"
if [ -n "$missing" ]; then
    sudo_cmd=""
    [ "$(id -u)" -ne 0 ] && sudo_cmd="sudo"
    $sudo_cmd apt-get update
    # shellcheck disable=SC2086
    $sudo_cmd apt-get install -y --no-install-recommends $missing
fi

major=$(node -p 'process.versions.node.split(".")[0]')
if [ "$major" -lt 18 ]; then
    echo "boardsim/setup.sh: Node.js 18 or later is needed (found $(node --version))" >&2
    exit 1
fi

pkg="$here/node_modules/@micropython/micropython-webassembly-pyscript/package.json"
want=$(node -p "require('$here/package-lock.json').packages['node_modules/@micropython/micropython-webassembly-pyscript'].version")
have=""
[ -f "$pkg" ] && have=$(node -p "require('$pkg').version")
if [ "$have" != "$want" ]; then
    (cd "$here" && npm ci --no-audit --no-fund)
fi
echo "boardsim: MicroPython $want for WebAssembly is installed"
