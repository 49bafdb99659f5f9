#!/usr/bin/env bash
# Installs what is needed, builds and starts the Quillmere desktop program.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
scripts/build.sh build
if [ -x build/app/quillmere ]; then
    exec build/app/quillmere "$@"
fi
exec build/cli/quillmere-cli --help
