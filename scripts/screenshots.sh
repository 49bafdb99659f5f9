#!/usr/bin/env bash
# Takes the screenshots in docs/screenshots: English and Chinese, at 100 % and
# 200 %, under Xvfb with the openbox window manager (so captions and frames
# show as on a desktop). Needs a build in build/ (scripts/build.sh build).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
tool=build/tests/gui/quillmere_screenshots
[ -x "$tool" ] || { echo "build first: scripts/build.sh build" >&2; exit 1; }
export XDG_RUNTIME_DIR=${XDG_RUNTIME_DIR:-$(mktemp -d /tmp/quillmere-xdg.XXXXXX)}
chmod 700 "$XDG_RUNTIME_DIR"

shoot() { # LANG SCALE SUFFIX SCREEN
    local display=:$((90 + RANDOM % 9))
    Xvfb "$display" -screen 0 "$4" -nolisten tcp >/dev/null 2>&1 &
    local xvfb=$!
    sleep 1
    DISPLAY=$display openbox >/dev/null 2>&1 &
    local wm=$!
    sleep 1
    DISPLAY=$display LANG=$1 LC_ALL=$1 LANGUAGE= QT_QPA_PLATFORM=xcb QT_SCALE_FACTOR=$2 \
        "$tool" docs/screenshots "$3" || true
    kill "$wm" "$xvfb" 2>/dev/null || true
    wait "$wm" "$xvfb" 2>/dev/null || true
}

shoot en_US.UTF-8 1 "" 1280x1024x24
shoot en_US.UTF-8 2 "@2x" 2560x2048x24
shoot zh_CN.UTF-8 1 ".zh_CN" 1280x1024x24
shoot zh_CN.UTF-8 2 ".zh_CN@2x" 2560x2048x24
