#!/usr/bin/env bash
# Installs what is needed, builds and starts the Quillmere desktop program.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
scripts/build.sh build
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
    # No desktop to show a window on: say so and show the command-line companion instead.
    echo "No display found (DISPLAY / WAYLAND_DISPLAY unset); the desktop program is build/app/quillmere." >&2
    exec build/cli/quillmere-cli --help
fi
exec build/app/quillmere "$@"
