#!/usr/bin/env bash
# Installs every Debian package that building, running and testing Quillmere needs.
# Idempotent: apt-get runs only when something is missing.
set -euo pipefail

packages=(
    build-essential cmake ninja-build pkg-config git ccache
    zlib1g-dev libssl-dev libspng-dev libsodium-dev libjpeg62-turbo-dev libjpeg-turbo-progs
    libgtest-dev libgmock-dev libbenchmark-dev libgmp-dev libpng-dev
    qt6-base-dev qt6-base-dev-tools qt6-svg-dev libxkbcommon-dev fonts-dejavu-core
    qt6-tools-dev qt6-l10n-tools qt6-translations-l10n fonts-wqy-microhei
    clang-14 libfuzzer-14-dev libclang-rt-14-dev
    python3 xvfb xauth imagemagick openbox
    dpkg-dev file scdoc librsvg2-bin lintian appstream desktop-file-utils man-db x11-utils
    bash-completion
)

missing=()
for p in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$p")
    fi
done

if ((${#missing[@]})); then
    echo "Installing: ${missing[*]}"
    SUDO=""
    if [ "$(id -u)" -ne 0 ]; then SUDO=sudo; fi
    $SUDO apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
