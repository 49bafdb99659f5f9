#!/usr/bin/env bash
# Builds the libFuzzer targets (clang, ASan + UBSan) and runs each one for a
# bounded time: FUZZ_SECONDS per target, 30 by default (longer runs: set it). Any finding (crash,
# sanitizer report, broken invariant, timeout, memory blow-up) fails the run;
# the input that caused it is kept under build-fuzz/artifacts/.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${FUZZ_SECONDS:-30}
suite=tests/data/bmpsuite # the BMP corpus kept in the repository
build=build-fuzz
# shellcheck source=scripts/compiler-cache.sh
. scripts/compiler-cache.sh

CC=clang-14 CXX=clang++-14 cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUILLMERE_FUZZ=ON \
    -DQUILLMERE_BUILD_GUI=OFF -DQUILLMERE_BUILD_TESTS=OFF -DQUILLMERE_BUILD_BENCH=OFF >/dev/null
if ! cmake --build "$build" -j2 --target fuzz_loader fuzz_directory fuzz_png fuzz_jpeg fuzz_crypto fuzz_sealed fuzz_stealth fuzz_seeds >"$build/build.log" 2>&1; then
    tail -n 80 "$build/build.log"
    exit 1
fi

# Seeds: carriers with items made by the engine, the BMP and PNG test corpora, cipher and number calls,
# sealed items.
seeds=$build/seeds
rm -rf "$seeds"
if [ ! -d "$suite/g" ]; then
    echo "fuzz-smoke: the BMP corpus is missing from $suite" >&2
    exit 1
fi
"$build/fuzz/fuzz_seeds" "$seeds" "$suite"
# The PNG corpus, each file behind the harness's flag byte (repair CRCs, any size).
pngsuite=tests/data/pngsuite/png
if [ ! -f "$pngsuite/basn0g01.png" ]; then
    echo "fuzz-smoke: the PNG corpus is missing from $pngsuite" >&2
    exit 1
fi
mkdir -p "$seeds/png" "$seeds/loader"
for file in "$pngsuite"/*.png; do
    { printf '\003'; cat "$file"; } >"$seeds/png/$(basename "$file")"
    # The loader takes them too, behind an empty password: PNG reaches it by the signature.
    { printf '\000'; cat "$file"; } >"$seeds/loader/png-$(basename "$file")"
done
# The JPEG corpus, behind the harness's flag byte (any size, keep every marker).
jpegs=tests/data/jpeg
if [ ! -f "$jpegs/q75-420.jpg" ]; then
    echo "fuzz-smoke: the JPEG corpus is missing from $jpegs" >&2
    exit 1
fi
mkdir -p "$seeds/jpeg"
for file in "$jpegs"/*.jpg; do
    { printf '\003'; cat "$file"; } >"$seeds/jpeg/$(basename "$file")"
done
mkdir -p "$build/artifacts"

declare -A max_len=([loader]=16384 [directory]=4096 [png]=16384 [jpeg]=32768 [crypto]=1024 [sealed]=4096 [stealth]=16384)
status=0
for target in loader directory png jpeg crypto sealed stealth; do
    corpus=fuzz/corpus-run/$target # grows from run to run; not committed
    mkdir -p "$corpus"
    dirs=("$corpus" "$seeds/$target")
    if [ -d "fuzz/corpus/$target" ]; then
        dirs+=("fuzz/corpus/$target")
    fi
    log=$build/fuzz-$target.log
    if "$build/fuzz/fuzz_$target" -max_total_time="$seconds" -timeout=10 -max_len="${max_len[$target]}" \
        -print_final_stats=1 -artifact_prefix="$build/artifacts/$target-" "${dirs[@]}" >"$log" 2>&1; then
        runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
        rate=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log")
        echo "fuzz_$target: ${runs:-?} executions (${rate:-?}/s), no finding"
    else
        echo "fuzz_$target: FINDING, log in $log"
        tail -n 60 "$log"
        status=1
    fi
done
exit $status
