#include "crypto/BigInt.h"
#include "crypto/VerifierTransform.h"

#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>
#include <random>

namespace {

using namespace quillmere;

// One verifier computation for a 15-byte password block, as on every hide and unlock.
void BM_VerifierApply15BytePassword(benchmark::State& state)
{
    std::array<std::uint8_t, 16> password{};
    const char text[] = "correct-horse15";
    for (std::size_t i = 0; i < 15; ++i) {
        password[i] = static_cast<std::uint8_t>(text[i]);
    }
    for (auto _ : state) {
        std::array<std::uint8_t, 16> block = password;
        benchmark::DoNotOptimize(
            theVerifier.Apply(kVerifierKey, 3, kVerifierModulus, 16, block.data(), 16, block.data(), 16));
        benchmark::DoNotOptimize(block);
    }
}
BENCHMARK(BM_VerifierApply15BytePassword)->Unit(benchmark::kMicrosecond);

// Products on both sides of the Karatsuba threshold, for the cost per limb^2
// ratio: 16 and 15 limbs should cost about the same per limb pair, and 512
// limbs noticeably less than schoolbook's quadratic growth.
void BM_Multiply(benchmark::State& state)
{
    const auto limbs = static_cast<std::int32_t>(state.range(0));
    std::mt19937 rng(7);
    ZNumber a = nullptr;
    ZNumber b = nullptr;
    ZNumber c = nullptr;
    zsetlength(a, limbs);
    zsetlength(b, limbs);
    for (std::int32_t i = 1; i <= limbs; ++i) {
        a[i] = static_cast<std::int32_t>(rng() & kZLimbMask) | 1;
        b[i] = static_cast<std::int32_t>(rng() & kZLimbMask) | 1;
    }
    a[0] = limbs;
    b[0] = limbs;
    for (auto _ : state) {
        zmul(a, b, c);
        benchmark::DoNotOptimize(c);
    }
    state.SetComplexityN(limbs);
    zfree(a);
    zfree(b);
    zfree(c);
}
BENCHMARK(BM_Multiply)->Arg(5)->Arg(15)->Arg(16)->Arg(64)->Arg(512)->Arg(2048)->Complexity();

} // namespace

BENCHMARK_MAIN();
