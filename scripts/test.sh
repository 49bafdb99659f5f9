#!/usr/bin/env bash
# Installs what is needed, builds, and runs every test: the normal build's full
# ctest suite, then the engine, analysis and command-line suites again under ASan + UBSan,
# then builds the Debian package and checks it, then bounded fuzzing.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh

export XDG_RUNTIME_DIR=${XDG_RUNTIME_DIR:-$(mktemp -d /tmp/quillmere-xdg.XXXXXX)}
chmod 700 "$XDG_RUNTIME_DIR"

# Each stage says when it starts, so a slow run shows where its time went.
start=$SECONDS
stage() { echo "== $1 (at $((SECONDS - start)) s)"; }

stage "build (RelWithDebInfo)"
scripts/build.sh build
stage "tests"
(cd build && ctest --output-on-failure -j2)

stage "build (address + undefined sanitizers)"
# -O1 and line tables only: the sanitizers need no more, and the build takes
# a good part less time than with full optimisation and debug information.
scripts/build.sh build-asan -DQUILLMERE_SANITIZE=ON -DQUILLMERE_BUILD_GUI=OFF -DQUILLMERE_BUILD_BENCH=OFF \
    "-DCMAKE_C_FLAGS_RELWITHDEBINFO=-O1 -g1" "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O1 -g1"
stage "tests under sanitizers"
(cd build-asan && ctest --output-on-failure -j2 -L 'crypto|stego|carrier|cli|analysis')

stage "Debian package: build and check"
scripts/package.sh
scripts/package-check.sh

if [ -x scripts/fuzz-smoke.sh ]; then
    stage "fuzzing (bounded)"
    scripts/fuzz-smoke.sh
fi
stage "done"
