#!/usr/bin/env bash
# Installs what building, running and testing the kit needs on a Debian 12 machine, then configures
# and builds the tree. Safe to run again: it installs only what is missing and the build is
# incremental (ccache keeps compilations across clean clones).
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
build="${ORVEX_BUILD_DIR:-$here/build}"

packages=(
  build-essential cmake ninja-build ccache clang libclang-rt-14-dev pkg-config
  libgtest-dev libgmock-dev libbenchmark-dev
  libcurl4-openssl-dev libpcre2-dev libasio-dev zlib1g-dev libjpeg62-turbo-dev
  libturbojpeg0-dev
  qt6-base-dev qt6-base-dev-tools libgl-dev fonts-nanum qt6-webengine-dev
  libqscintilla2-qt6-dev fonts-nanum-coding libsqlite3-dev libsodium-dev
  python3 nodejs npm cmark xvfb xauth
  libx11-dev libxext-dev libxfixes-dev libxrandr-dev libxtst-dev xdotool
  x11vnc tigervnc-viewer x11-apps x11-utils
)
missing=()
for package in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" || missing+=("$package")
done
# A machine may carry Node.js from elsewhere; then Debian's npm would only conflict with it.
if command -v node >/dev/null && command -v npm >/dev/null; then
  missing=("${missing[@]/nodejs}")
  missing=("${missing[@]/npm}")
fi
read -r -a missing <<<"${missing[*]}"
if ((${#missing[@]})); then
  echo "setup: installing ${missing[*]}"
  if [ "$(id -u)" -ne 0 ]; then sudo=sudo; else sudo=; fi
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

# Outside pieces that come from the npm registry (the simulated board's interpreter, page assets).
for step in "$here"/*/setup.sh "$here"/*/*/setup.sh; do
  [ -f "$step" ] && [ "$step" != "$here/scripts/setup.sh" ] || continue
  bash "$step"
done

# Compilations are cached across clones of the repository in different folders.
export CCACHE_BASEDIR="$here" CCACHE_NOHASHDIR=1
cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build"
