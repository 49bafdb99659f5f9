// Stealth embedding: the speed of costs, hiding and reading in a 4000 x 3000
// picture built from the repository's photographs, and the coding's
// efficiency (changes per hidden bit) per constraint height and payload.

#include "BenchSupport.h"

#include "carrier/Carrier.h"
#include "crypto/SealKey.h"
#include "stego/CostMap.h"
#include "stego/HillCost.h"
#include "stego/StealthPayload.h"
#include "stego/StegoEmbed.h"
#include "stego/UsableMask.h"

#include <spng.h>
#include <sys/resource.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace {

using quillmere::bench::Bytes;

// The 512 x 512 photographs (see tests/data/photos/README.md).
const char* const kPhotos[] = {"apple",    "astronaut", "baboon",   "barcodes", "building",
                               "graffiti", "leuven",    "notebook", "orange",   "portrait"};
constexpr std::size_t kTile = 512;

struct Picture
{
    quillmere::PlaneLayout layout;
    Bytes bytes;
};

Bytes DecodeRgb(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    const Bytes png((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    Bytes out;
    spng_ctx* ctx = spng_ctx_new(0);
    std::size_t size = 0;
    if (ctx != nullptr && spng_set_png_buffer(ctx, png.data(), png.size()) == SPNG_OK &&
        spng_decoded_image_size(ctx, SPNG_FMT_RGB8, &size) == SPNG_OK && size == kTile * kTile * 3) {
        out.resize(size);
        if (spng_decode_image(ctx, out.data(), size, SPNG_FMT_RGB8, 0) != SPNG_OK) {
            out.clear();
        }
    }
    spng_ctx_free(ctx);
    return out;
}

// The photographs side by side, over and over, cut to width x height; each
// tile mirrored where it meets its neighbours so that seams are not edges.
Picture Tiled(std::size_t width, std::size_t height)
{
    std::vector<Bytes> photos;
    for (const char* name : kPhotos) {
        photos.push_back(DecodeRgb(std::string(QUILLMERE_PHOTOS_DIR) + "/" + name + ".png"));
        if (photos.back().empty()) {
            std::fprintf(stderr, "cannot read photograph %s\n", name);
            std::exit(1);
        }
    }
    Picture picture;
    picture.layout = {width, height, 3};
    picture.bytes.resize(width * height * 3);
    for (std::size_t y = 0; y < height; ++y) {
        for (std::size_t x = 0; x < width; ++x) {
            const std::size_t tx = x / kTile;
            const std::size_t ty = y / kTile;
            const Bytes& photo = photos[(ty * 7 + tx) % photos.size()];
            const std::size_t px = tx % 2 == 0 ? x % kTile : kTile - 1 - x % kTile;
            const std::size_t py = ty % 2 == 0 ? y % kTile : kTile - 1 - y % kTile;
            std::memcpy(&picture.bytes[(y * width + x) * 3], &photo[(py * kTile + px) * 3], 3);
        }
    }
    return picture;
}

const Picture& Large()
{
    static const Picture picture = Tiled(4000, 3000);
    return picture;
}

const Picture& Medium()
{
    static const Picture picture = Tiled(1024, 1024);
    return picture;
}

const quillmere::CUsableMask& AllUsable(const Picture& picture)
{
    static std::vector<std::unique_ptr<quillmere::CUsableMask>> masks;
    for (const auto& mask : masks) {
        if (mask->Size() == picture.bytes.size()) {
            return *mask;
        }
    }
    masks.push_back(std::make_unique<quillmere::CUsableMask>());
    if (!masks.back()->Reset(picture.bytes.size(), true)) {
        std::exit(1);
    }
    return *masks.back();
}

quillmere::StegoKey Key()
{
    quillmere::StegoKey key{};
    for (std::size_t i = 0; i < key.size(); ++i) {
        key[i] = static_cast<std::uint8_t>(i * 29 + 3);
    }
    return key;
}

Bytes Message(std::size_t bits)
{
    std::mt19937 rng(17);
    return quillmere::bench::Random((bits + 7) / 8 + 4, rng);
}

double PeakMiB()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

void BM_Costs(benchmark::State& state)
{
    const Picture& picture = Large();
    quillmere::CHillCost hill(picture.bytes.data(), picture.layout, nullptr, 2);
    quillmere::CCostMap map;
    for (auto _ : state) {
        if (!map.Reset(0, picture.bytes.size()) || !hill.Fill(map)) {
            state.SkipWithError("costs failed");
        }
        benchmark::ClobberMemory();
    }
}

// Costs and coding, as hiding runs them: 10 KB (arg 0) or a payload in
// hundredths of a bit per byte. Memory: the process's peak above the
// pictures, measured on the first run of each.
void BM_Hide(benchmark::State& state)
{
    const Picture& picture = Large();
    const quillmere::CUsableMask& mask = AllUsable(picture);
    const std::size_t bits = state.range(0) == 0
                                 ? std::size_t{10240 * 8}
                                 : quillmere::StegoCapacityBits(mask.Count(), double(state.range(0)) / 100.0);
    const Bytes message = Message(bits);
    Bytes stego;
    quillmere::StegoReport report;
    const double before = PeakMiB();
    for (auto _ : state) {
        state.PauseTiming();
        stego = picture.bytes;
        state.ResumeTiming();
        quillmere::CHillCost hill(stego.data(), picture.layout, &mask, 2);
        if (quillmere::EmbedBits(stego.data(), stego.size(), mask, hill, Key(), message.data(), bits, {}, &report) !=
            quillmere::StegoStatus::Ok) {
            state.SkipWithError("hiding failed");
        }
    }
    state.counters["changes_per_bit"] = double(report.changes) / double(bits);
    state.counters["peak_MiB_above"] = PeakMiB() - before;
}
BENCHMARK(BM_Hide)->Arg(0)->Arg(40)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->Iterations(2);

// Registered after hiding, so that hiding's memory peak is its own.
BENCHMARK(BM_Costs)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

void BM_Read(benchmark::State& state)
{
    const Picture& picture = Large();
    const quillmere::CUsableMask& mask = AllUsable(picture);
    const std::size_t bits = 10240 * 8;
    Bytes read((bits + 7) / 8);
    for (auto _ : state) {
        if (quillmere::ExtractBits(picture.bytes.data(), picture.bytes.size(), mask, Key(), bits, read.data()) !=
            quillmere::StegoStatus::Ok) {
            state.SkipWithError("reading failed");
        }
        benchmark::DoNotOptimize(read.data());
    }
}
BENCHMARK(BM_Read)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

// The floor: one copy of the 36 MB buffer.
void BM_CopyBuffer(benchmark::State& state)
{
    const Picture& picture = Large();
    Bytes copy(picture.bytes.size());
    for (auto _ : state) {
        std::memcpy(copy.data(), picture.bytes.data(), copy.size());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_CopyBuffer)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

// The payload draft at its real key-derivation costs: hiding 10 KB, opening
// it, and a password that opens nothing, against one derivation alone.
const Bytes& PayloadPicture()
{
    static const Bytes stego = [] {
        const Picture& picture = Large();
        Bytes bytes = picture.bytes;
        quillmere::CHillCost hill(bytes.data(), picture.layout, &AllUsable(picture), 2);
        const Bytes payload = Message(10240 * 8);
        if (quillmere::HideStealthPayload(bytes.data(), bytes.size(), AllUsable(picture), hill, "lantern otter",
                                          payload.data(), 10240) != quillmere::StegoStatus::Ok) {
            std::fprintf(stderr, "cannot hide the payload\n");
            std::exit(1);
        }
        return bytes;
    }();
    return stego;
}

void BM_PayloadHide(benchmark::State& state)
{
    const Picture& picture = Large();
    const Bytes payload = Message(10240 * 8);
    for (auto _ : state) {
        state.PauseTiming();
        Bytes bytes = picture.bytes;
        state.ResumeTiming();
        quillmere::CHillCost hill(bytes.data(), picture.layout, &AllUsable(picture), 2);
        if (quillmere::HideStealthPayload(bytes.data(), bytes.size(), AllUsable(picture), hill, "lantern otter",
                                          payload.data(), 10240) != quillmere::StegoStatus::Ok) {
            state.SkipWithError("hiding failed");
        }
    }
}
BENCHMARK(BM_PayloadHide)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

// Arg 0: the right password; 1: one that opens nothing.
void BM_PayloadRead(benchmark::State& state)
{
    const Bytes& bytes = PayloadPicture();
    const char* password = state.range(0) == 0 ? "lantern otter" : "lantern otters";
    const quillmere::StegoStatus expected =
        state.range(0) == 0 ? quillmere::StegoStatus::Ok : quillmere::StegoStatus::NotFound;
    std::vector<std::uint8_t> payload;
    for (auto _ : state) {
        if (quillmere::ReadStealthPayload(bytes.data(), bytes.size(), AllUsable(Large()), password, payload) !=
            expected) {
            state.SkipWithError("unexpected outcome");
        }
    }
}
BENCHMARK(BM_PayloadRead)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

void BM_Derive(benchmark::State& state)
{
    const quillmere::SealSalt salt{};
    quillmere::CSealKey key;
    for (auto _ : state) {
        if (quillmere::DeriveSealKey("lantern otter", salt, quillmere::SEAL_DEFAULT_COSTS, quillmere::SEAL_COST_CEILING,
                                     key) != quillmere::SealStatus::Ok) {
            state.SkipWithError("derivation failed");
        }
    }
}
BENCHMARK(BM_Derive)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

// Stealth items through the carrier, as the programs use them, at the real
// costs in a 4000 x 3000 picture: hiding a 10 KB message (costs, coding, the
// derivation and the copy of the picture as loaded), and unlocking it or
// finding that a password opens nothing, against one derivation alone.
const Bytes& LargeFile()
{
    static const Bytes file = quillmere::test::Bmp24File(4000, 3000, Large().bytes.data());
    return file;
}

bool LoadLarge(quillmere::CCarrier& carrier, const Bytes& file)
{
    return carrier.LoadBitmapMemory(file.data(), file.size());
}

std::string TenKilobytes()
{
    std::mt19937 rng(23);
    const Bytes bytes = quillmere::bench::Random(10240, rng);
    return {bytes.begin(), bytes.end()};
}

void BM_CarrierStealthHide(benchmark::State& state)
{
    const std::string content = TenKilobytes();
    const double before = PeakMiB();
    for (auto _ : state) {
        state.PauseTiming();
        quillmere::CCarrier carrier;
        if (!LoadLarge(carrier, LargeFile())) {
            state.SkipWithError("cannot load");
        }
        state.ResumeTiming();
        if (!carrier.AddMessage("ten", content, "lantern otter", quillmere::ItemProtection::Stealth)) {
            state.SkipWithError("hiding failed");
        }
    }
    state.counters["peak_MiB_above"] = PeakMiB() - before;
}
BENCHMARK(BM_CarrierStealthHide)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->Iterations(3);

const Bytes& StealthFile()
{
    static const Bytes file = [] {
        quillmere::CCarrier carrier;
        if (!LoadLarge(carrier, LargeFile()) ||
            !carrier.AddMessage("ten", TenKilobytes(), "lantern otter", quillmere::ItemProtection::Stealth)) {
            std::fprintf(stderr, "cannot hide the stealth item\n");
            std::exit(1);
        }
        return quillmere::test::Bmp24File(4000, 3000, carrier.Buffer());
    }();
    return file;
}

// Arg 0: the right password; 1: one that opens nothing.
void BM_CarrierStealthUnlock(benchmark::State& state)
{
    const Bytes& file = StealthFile();
    const char* password = state.range(0) == 0 ? "lantern otter" : "lantern otters";
    const std::uint32_t expected = state.range(0) == 0 ? 1 : 0;
    for (auto _ : state) {
        state.PauseTiming();
        quillmere::CCarrier carrier;
        if (!LoadLarge(carrier, file)) {
            state.SkipWithError("cannot load");
        }
        state.ResumeTiming();
        std::uint32_t unlocked = 0;
        if (!carrier.UnlockItems(password, unlocked) || unlocked != expected) {
            state.SkipWithError("unexpected outcome");
        }
    }
}
BENCHMARK(BM_CarrierStealthUnlock)
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->Iterations(3);

// Args: constraint height, payload in hundredths of a bit per byte; 1024 x 1024.
void BM_Efficiency(benchmark::State& state)
{
    const Picture& picture = Medium();
    const quillmere::CUsableMask& mask = AllUsable(picture);
    const std::size_t bits = quillmere::StegoCapacityBits(mask.Count(), double(state.range(1)) / 100.0);
    const Bytes message = Message(bits);
    quillmere::StegoOptions options;
    options.height = static_cast<unsigned>(state.range(0));
    quillmere::StegoReport report;
    for (auto _ : state) {
        state.PauseTiming();
        Bytes stego = picture.bytes;
        state.ResumeTiming();
        quillmere::CHillCost hill(stego.data(), picture.layout, &mask, 2);
        if (quillmere::EmbedBits(stego.data(), stego.size(), mask, hill, Key(), message.data(), bits, options,
                                 &report) != quillmere::StegoStatus::Ok) {
            state.SkipWithError("hiding failed");
        }
    }
    state.counters["changes_per_bit"] = double(report.changes) / double(bits);
    state.counters["cost_per_bit"] = report.distortion / double(bits);
}
BENCHMARK(BM_Efficiency)
    ->ArgsProduct({{6, 7, 8, 9, 10}, {5, 10, 20, 40}})
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->Iterations(1);

// Times are the CPU time of the whole process, every thread summed: on this
// shared machine wall-clock time mostly measures the neighbours. On two idle
// cores the wall-clock time of the two-thread stages is about half.
// The same cost everywhere: the coding's own efficiency, free of the costs' preferences.
class CEvenCost : public quillmere::ICostSource
{
public:
    bool Fill(quillmere::CCostMap& map) override
    {
        for (std::size_t i = map.Begin(); i < map.End(); ++i) {
            map.Set(i, 1.0F);
        }
        return true;
    }
};

// Args: payload in hundredths of a bit per byte; 1024 x 1024, the format's height.
void BM_EfficiencyEven(benchmark::State& state)
{
    const Picture& picture = Medium();
    const quillmere::CUsableMask& mask = AllUsable(picture);
    const std::size_t bits = quillmere::StegoCapacityBits(mask.Count(), double(state.range(0)) / 100.0);
    const Bytes message = Message(bits);
    quillmere::StegoReport report;
    CEvenCost costs;
    for (auto _ : state) {
        state.PauseTiming();
        Bytes stego = picture.bytes;
        state.ResumeTiming();
        if (quillmere::EmbedBits(stego.data(), stego.size(), mask, costs, Key(), message.data(), bits, {}, &report) !=
            quillmere::StegoStatus::Ok) {
            state.SkipWithError("hiding failed");
        }
    }
    state.counters["changes_per_bit"] = double(report.changes) / double(bits);
}
BENCHMARK(BM_EfficiencyEven)->Arg(5)->Arg(10)->Arg(20)->Arg(40)->Unit(benchmark::kMillisecond)->Iterations(1);

class RatioReporter : public quillmere::bench::CRatioReporter
{
public:
    RatioReporter() : CRatioReporter(Clock::Cpu) {}

    void ReportRuns(const std::vector<Run>& runs) override
    {
        CRatioReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            std::string name = run.run_name.function_name;
            if (!run.run_name.args.empty()) {
                name += "/" + run.run_name.args;
            }
            for (const auto& [key, counter] : run.counters) {
                m_counters[name + ":" + key] = counter.value;
            }
        }
    }

    void Finalize() override
    {
        ConsoleReporter::Finalize();
        Print("hide 10 KB in 4000 x 3000 (costs + coding) / copy the buffer", Get("BM_Hide/0"), Get("BM_CopyBuffer"));
        Print("costs of 4000 x 3000 / copy the buffer", Get("BM_Costs"), Get("BM_CopyBuffer"));
        Print("hide 10 KB: costs / all", Get("BM_Costs"), Get("BM_Hide/0"));
        Print("hide 0.4 bit per byte / hide 10 KB", Get("BM_Hide/40"), Get("BM_Hide/0"));
        Print("read 10 KB / copy the buffer", Get("BM_Read"), Get("BM_CopyBuffer"));
        Print("payload: hide 10 KB / hide 10 KB bits alone", Get("BM_PayloadHide"), Get("BM_Hide/0"));
        Print("payload: open 10 KB / one derivation", Get("BM_PayloadRead/0"), Get("BM_Derive"));
        Print("payload: a password that opens nothing / one derivation", Get("BM_PayloadRead/1"), Get("BM_Derive"));
        std::printf("carrier, CPU time of the process (targets: hide <= 3 s; unlock <= one derivation + 0.5 s):\n");
        std::printf("  hide 10 KB stealthily in 4000 x 3000: %.0f ms\n", Get("BM_CarrierStealthHide"));
        Print("  unlock the stealth item / one derivation", Get("BM_CarrierStealthUnlock/0"), Get("BM_Derive"));
        Print("  a password that opens nothing / one derivation", Get("BM_CarrierStealthUnlock/1"), Get("BM_Derive"));
        for (const char* run : {"BM_CarrierStealthUnlock/0", "BM_CarrierStealthUnlock/1"}) {
            if (Get(run) < 0 || Get("BM_Derive") < 0) {
                continue;
            }
            std::printf("  %s beyond one derivation: %.0f ms\n", run, Get(run) - Get("BM_Derive"));
        }
        const auto peak = m_counters.find("BM_CarrierStealthHide:peak_MiB_above");
        if (peak != m_counters.end()) {
            std::printf("  hide: peak memory above the pictures %.0f MiB (the pixel buffer is %.0f MiB)\n",
                        peak->second, 4000.0 * 3000 * 3 / (1 << 20));
        }
        const double open = Get("BM_PayloadRead/0");
        const double derive = Get("BM_Derive");
        if (open >= 0 && derive >= 0) {
            std::printf("payload: open 10 KB beyond the derivation: %.0f ms of CPU\n", open - derive);
        }
        std::printf("changes per hidden bit against +-1 at random positions (0.5), 1024 x 1024:\n");
        std::printf("%-8s", "height");
        for (const int rate : {5, 10, 20, 40}) {
            std::printf("  %10.2f", rate / 100.0);
        }
        std::printf("   ms at 0.1 / ms at height 7\n");
        for (const int height : {6, 7, 8, 9, 10}) {
            std::printf("%-8d", height);
            for (const int rate : {5, 10, 20, 40}) {
                const std::string name = "BM_Efficiency/" + std::to_string(height) + "/" + std::to_string(rate);
                const auto found = m_counters.find(name + ":changes_per_bit");
                std::printf("  %4.3f=%.2fx", found == m_counters.end() ? -1.0 : found->second,
                            found == m_counters.end() ? -1.0 : found->second / 0.5);
            }
            const double ms = Get("BM_Efficiency/" + std::to_string(height) + "/10");
            const double base = Get("BM_Efficiency/7/10");
            std::printf("   %.2f\n", base > 0 ? ms / base : -1.0);
        }
        std::printf("%-8s", "even");
        for (const int rate : {5, 10, 20, 40}) {
            const auto found = m_counters.find("BM_EfficiencyEven/" + std::to_string(rate) + ":changes_per_bit");
            std::printf("  %4.3f=%.2fx", found == m_counters.end() ? -1.0 : found->second,
                        found == m_counters.end() ? -1.0 : found->second / 0.5);
        }
        std::printf("   (the same cost everywhere, height 8)\n");
        std::printf("summed cost per hidden bit, height h / height 7:\n");
        for (const int height : {6, 8, 9, 10}) {
            std::printf("%-8d", height);
            for (const int rate : {5, 10, 20, 40}) {
                const auto cost = [&](int h) {
                    const auto found = m_counters.find("BM_Efficiency/" + std::to_string(h) + "/" +
                                                       std::to_string(rate) + ":cost_per_bit");
                    return found == m_counters.end() ? -1.0 : found->second;
                };
                std::printf("  %10.3f", cost(7) > 0 ? cost(height) / cost(7) : -1.0);
            }
            std::printf("\n");
        }
    }

private:
    std::map<std::string, double> m_counters;
};

} // namespace

int main(int argc, char** argv)
{
    RatioReporter reporter;
    return quillmere::bench::RunWithReporter(argc, argv, reporter);
}
