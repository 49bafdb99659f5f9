#!/usr/bin/env bash
# Builds the Debian package in a fresh build folder (build-package/): a Release
# build of both programs without tests or benchmarks, compiled with Debian's
# hardening flags, packed by CPack with its dependencies read from the binaries
# by dpkg-shlibdeps. Prints the package's path.
#   scripts/package.sh            build it
#   scripts/package.sh --install  build it and install it with apt-get, which brings its dependencies
set -euo pipefail
cd "$(dirname "$0")/.."

install=false
case "${1:-}" in
"") ;;
--install) install=true ;;
*)
    echo "usage: scripts/package.sh [--install]" >&2
    exit 1
    ;;
esac

scripts/deps.sh
# shellcheck source=scripts/compiler-cache.sh
. scripts/compiler-cache.sh

build=build-package
rm -rf "$build"
mkdir -p "$build"
log=$build/package.log

# Debian's flags for packages, with every hardening feature (full RELRO and
# immediate binding too); no debug information, since the package is stripped.
export DEB_BUILD_MAINT_OPTIONS=hardening=+all DEB_CFLAGS_MAINT_STRIP=-g DEB_CXXFLAGS_MAINT_STRIP=-g
cppflags=$(dpkg-buildflags --get CPPFLAGS)
CFLAGS="$(dpkg-buildflags --get CFLAGS) $cppflags"
CXXFLAGS="$(dpkg-buildflags --get CXXFLAGS) $cppflags"
LDFLAGS=$(dpkg-buildflags --get LDFLAGS)
export CFLAGS CXXFLAGS LDFLAGS

if ! {
    cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr -DQUILLMERE_PACKAGE=ON \
        -DQUILLMERE_BUILD_TESTS=OFF -DQUILLMERE_BUILD_BENCH=OFF &&
        cmake --build "$build" -j2 &&
        (cd "$build" && cpack -G DEB)
} >"$log" 2>&1; then
    tail -n 60 "$log" >&2
    echo "package.sh: the package could not be built; the whole log is $log" >&2
    exit 1
fi

debs=("$build"/quillmere_*.deb)
if [ ${#debs[@]} -ne 1 ] || [ ! -f "${debs[0]}" ]; then
    echo "package.sh: expected one package in $build, found: ${debs[*]}" >&2
    exit 1
fi
deb=${debs[0]}
echo "$deb"

if $install; then
    SUDO=""
    if [ "$(id -u)" -ne 0 ]; then SUDO=sudo; fi
    DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y "$PWD/$deb"
fi
