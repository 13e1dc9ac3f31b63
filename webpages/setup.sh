#!/bin/sh
# Installs the libraries of the editor, image editor and block pages, and the bundler that packs
# them beside the pages at build time, from the npm registry into webpages/node_modules (versions
# pinned by package-lock.json). Running it again changes nothing once everything is in place.
set -eu
here=$(cd "$(dirname "$0")" && pwd)

if ! command -v npm >/dev/null 2>&1; then
    echo "webpages/setup.sh: npm is needed (scripts/setup.sh installs it)" >&2
    exit 1
fi

# A copy of the lock file that was installed tells whether the lock file changed since.
stamp="$here/node_modules/.installed-lock.json"
if ! cmp -s "$here/package-lock.json" "$stamp" 2>/dev/null || [ ! -x "$here/node_modules/.bin/esbuild" ]; then
    (cd "$here" && npm ci --no-audit --no-fund)
    cp "$here/package-lock.json" "$stamp"
fi
echo "webpages: page libraries and esbuild $("$here/node_modules/.bin/esbuild" --version) are installed"
