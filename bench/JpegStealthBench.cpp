// Stealth items in a 4000 x 3000 JPEG (a photograph tiled in mirror image,
// quality 90, 4:2:0, made in memory), through the carrier at the real key
// derivation costs: hiding 10 KB (costs, coding, the derivation, the copies
// of the coefficients) and unlocking it, or finding that a password opens
// nothing. Printed at the end as ratios of CPU time (the machines are shared)
// against one key derivation and against the library's jpeg_read_coefficients
// on the same file. Targets: hide <= 3 s, unlock <= one derivation + 0.5 s,
// loading <= 1.2 x jpeg_read_coefficients (its pixels are not decoded).
#include "bench/BenchSupport.h"
#include "bench/LibraryJpegRead.h"
#include "carrier/Carrier.h"
#include "crypto/SealKey.h"
#include "tests/common/JpegEncoder.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include <jpeglib.h>

namespace {

using namespace quillmere;
using Bytes = std::vector<std::uint8_t>;

constexpr unsigned kWidth = 4000;
constexpr unsigned kHeight = 3000;
const char* const kPassword = "lantern otter";

// The photograph's pixels mirrored at every tile's edge, so that no seam shows.
Bytes TiledPhoto()
{
    CCarrier photo;
    const std::string path = std::string(QUILLMERE_PHOTOS_DIR) + "/baboon.png";
    if (!photo.LoadBitmapFile(path)) {
        std::fprintf(stderr, "cannot load %s\n", path.c_str());
        std::exit(1);
    }
    const auto w = static_cast<unsigned>(photo.Width());
    const auto h = static_cast<unsigned>(photo.Height());
    const auto mirror = [](unsigned i, unsigned n) {
        const unsigned period = 2 * n;
        const unsigned r = i % period;
        return r < n ? r : period - 1 - r;
    };
    Bytes rgb(std::size_t{kWidth} * kHeight * 3);
    for (unsigned y = 0; y < kHeight; ++y) {
        const unsigned sy = mirror(y, h);
        for (unsigned x = 0; x < kWidth; ++x) {
            const std::uint8_t* from = photo.Buffer() + (std::size_t{sy} * w + mirror(x, w)) * 3;
            std::copy(from, from + 3, &rgb[(std::size_t{y} * kWidth + x) * 3]);
        }
    }
    return rgb;
}

const Bytes& JpegFile()
{
    static const Bytes file = [] {
        const Bytes rgb = TiledPhoto();
        Bytes out;
        std::string error;
        if (!test::EncodeJpeg(rgb.data(), kWidth, kHeight, 3, test::JpegEncoding{}, out, error)) { // 90, 4:2:0
            std::fprintf(stderr, "%s\n", error.c_str());
            std::exit(1);
        }
        return out;
    }();
    return file;
}

std::string TenKilobytes()
{
    std::mt19937 rng(23);
    const Bytes bytes = bench::Random(10240, rng);
    return {bytes.begin(), bytes.end()};
}

bool Load(CCarrier& carrier, const Bytes& file)
{
    return carrier.LoadBitmapMemory(file.data(), file.size());
}

void BM_Derive(benchmark::State& state)
{
    const SealSalt salt{};
    CSealKey key;
    for (auto _ : state) {
        if (DeriveSealKey(kPassword, salt, SEAL_DEFAULT_COSTS, SEAL_COST_CEILING, key) != SealStatus::Ok) {
            state.SkipWithError("derivation failed");
        }
    }
}
BENCHMARK(BM_Derive)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

void BM_LibraryReadCoefficients(benchmark::State& state)
{
    const Bytes& file = JpegFile();
    for (auto _ : state) {
        benchmark::DoNotOptimize(bench::LibraryReadCoefficients(file.data(), file.size()));
    }
}
BENCHMARK(BM_LibraryReadCoefficients)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

// Loading as the programs do for stealth work: the coefficients (the pixels
// wait until something needs them).
void BM_LoadCarrier(benchmark::State& state)
{
    const Bytes& file = JpegFile();
    for (auto _ : state) {
        CCarrier carrier;
        if (!Load(carrier, file)) {
            state.SkipWithError("cannot load");
        }
    }
}
BENCHMARK(BM_LoadCarrier)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

void BM_Hide(benchmark::State& state)
{
    const std::string content = TenKilobytes();
    for (auto _ : state) {
        state.PauseTiming();
        CCarrier carrier;
        if (!Load(carrier, JpegFile())) {
            state.SkipWithError("cannot load");
        }
        state.counters["capacity_KiB"] = static_cast<double>(carrier.StealthCapacity()) / 1024;
        state.ResumeTiming();
        if (!carrier.AddMessage("ten", content, kPassword, ItemProtection::Stealth)) {
            state.SkipWithError("hiding failed");
        }
    }
}
BENCHMARK(BM_Hide)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->Iterations(3);

const Bytes& StealthFile()
{
    static const Bytes file = [] {
        CCarrier carrier;
        std::vector<std::uint8_t> out;
        bench::CScratchDir dir("jpeg-stealth");
        if (!Load(carrier, JpegFile()) ||
            !carrier.AddMessage("ten", TenKilobytes(), kPassword, ItemProtection::Stealth) ||
            !carrier.SaveBitmapFile(dir.File("s.jpg"), CarrierFormat::Jpeg)) {
            std::fprintf(stderr, "cannot hide the stealth item\n");
            std::exit(1);
        }
        std::FILE* in = std::fopen(dir.File("s.jpg").c_str(), "rb");
        for (int c = in != nullptr ? std::fgetc(in) : EOF; c != EOF; c = std::fgetc(in)) {
            out.push_back(static_cast<std::uint8_t>(c));
        }
        if (in != nullptr) {
            std::fclose(in);
        }
        return out;
    }();
    return file;
}

// Arg 0: the right password; 1: one that opens nothing.
void BM_Unlock(benchmark::State& state)
{
    const Bytes& file = StealthFile();
    const char* password = state.range(0) == 0 ? kPassword : "lantern otters";
    const std::uint32_t expected = state.range(0) == 0 ? 1 : 0;
    for (auto _ : state) {
        state.PauseTiming();
        CCarrier carrier;
        if (!Load(carrier, file)) {
            state.SkipWithError("cannot load");
        }
        state.ResumeTiming();
        std::uint32_t unlocked = 0;
        if (!carrier.UnlockItems(password, unlocked) || unlocked != expected) {
            state.SkipWithError("unexpected outcome");
        }
    }
}
BENCHMARK(BM_Unlock)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->Iterations(3);

// What `list` does: load the stealth picture and open its payload.
void BM_List(benchmark::State& state)
{
    const Bytes& file = StealthFile();
    for (auto _ : state) {
        CCarrier carrier;
        std::uint32_t unlocked = 0;
        if (!Load(carrier, file) || !carrier.UnlockItems(kPassword, unlocked) || unlocked != 1) {
            state.SkipWithError("unexpected outcome");
        }
    }
}
BENCHMARK(BM_List)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->Iterations(3);

class RatioReporter : public bench::CRatioReporter
{
public:
    RatioReporter() : CRatioReporter(Clock::Cpu) {}

    void Finalize() override
    {
        ConsoleReporter::Finalize();
        std::printf("4000 x 3000 JPEG (%zu bytes), CPU time of the process:\n", JpegFile().size());
        Print("hide 10 KB / one derivation", Get("BM_Hide"), Get("BM_Derive"));
        Print("hide 10 KB / jpeg_read_coefficients", Get("BM_Hide"), Get("BM_LibraryReadCoefficients"));
        Print("unlock / one derivation", Get("BM_Unlock/0"), Get("BM_Derive"));
        Print("unlock / jpeg_read_coefficients", Get("BM_Unlock/0"), Get("BM_LibraryReadCoefficients"));
        Print("a password that opens nothing / one derivation", Get("BM_Unlock/1"), Get("BM_Derive"));
        Print("load the carrier / jpeg_read_coefficients", Get("BM_LoadCarrier"), Get("BM_LibraryReadCoefficients"));
        Print("list / (jpeg_read_coefficients + one derivation)", Get("BM_List"),
              Sum({"BM_LibraryReadCoefficients", "BM_Derive"}));
        if (Get("BM_Hide") >= 0) {
            std::printf("  hide 10 KB: %.0f ms (target 3000 ms)\n", Get("BM_Hide"));
        }
        for (const char* run : {"BM_Unlock/0", "BM_Unlock/1"}) {
            if (Get(run) >= 0 && Get("BM_Derive") >= 0) {
                std::printf("  %s beyond one derivation: %.0f ms (target 500 ms)\n", run, Get(run) - Get("BM_Derive"));
            }
        }
    }
};

} // namespace

int main(int argc, char** argv)
{
    RatioReporter reporter;
    return bench::RunWithReporter(argc, argv, reporter);
}
