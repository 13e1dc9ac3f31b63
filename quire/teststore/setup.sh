#!/bin/sh
# Installs the S3-compatible store the quire tests run on loopback, from the npm registry into
# quire/teststore/node_modules (versions pinned by package-lock.json). Running it again changes
# nothing once it is in place.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
if ! command -v npm >/dev/null 2>&1; then
    echo "quire/teststore/setup.sh: npm is needed (Debian packages nodejs and npm)" >&2
    exit 1
fi
pkg="$here/node_modules/@20minutes/s3rver/package.json"
want=$(node -p "require('$here/package-lock.json').packages['node_modules/@20minutes/s3rver'].version")
have=""
[ -f "$pkg" ] && have=$(node -p "require('$pkg').version")
if [ "$have" != "$want" ]; then
    (cd "$here" && npm ci --no-audit --no-fund)
fi
echo "quire/teststore: the test store $want is installed"
