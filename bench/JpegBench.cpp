// Loading a 4000 x 3000 JPEG's coefficients (baseline and progressive, made
// in memory from photograph-like pixels at quality 90, 4:2:0) against the
// library's jpeg_read_coefficients alone on the same file, measured in one
// run; the ratio (of CPU time: the machines are shared) is printed at the end:
//   ReadJpeg / (jpeg_read_coefficients with the library's default error handling)
// The ratio covers the limits, the scan and marker bookkeeping and the copy
// of the coefficients out of the library's arrays. Then decoding the pixels
// of the baseline file tagged to be turned half way (3) and a quarter (6)
// against decoding them as stored (1), into the same buffer:
//   JpegLibDecodePixels orientation N / JpegLibDecodePixels as stored
#include "bench/BenchSupport.h"
#include "bench/LibraryJpegRead.h"
#include "carrier/picture/jpeg/JpegLib.h"
#include "carrier/picture/jpeg/JpegMetadata.h"
#include "carrier/picture/jpeg/JpegReader.h"
#include "carrier/picture/jpeg/JpegWriter.h"
#include "tests/common/JpegEncoder.h"

#include <benchmark/benchmark.h>

#include <cmath>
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

// Smooth shading plus noise of +-6 per sample: compresses like a camera picture.
Bytes PhotoRgb()
{
    Bytes rgb(std::size_t{kWidth} * kHeight * 3);
    std::mt19937 rng(7);
    for (unsigned y = 0; y < kHeight; ++y) {
        for (unsigned x = 0; x < kWidth; ++x) {
            for (unsigned c = 0; c < 3; ++c) {
                const double wave = 128 + 60 * std::sin(x * 0.013 + c) * std::cos(y * 0.011 - c) +
                                    30 * std::sin((x + y) * 0.05 + c * 2);
                const int value = static_cast<int>(wave) + static_cast<int>(rng() % 13) - 6;
                rgb[(std::size_t{y} * kWidth + x) * 3 + c] = static_cast<std::uint8_t>(value < 0     ? 0
                                                                                       : value > 255 ? 255
                                                                                                     : value);
            }
        }
    }
    return rgb;
}

Bytes Encode(const Bytes& rgb, bool progressive)
{
    test::JpegEncoding encoding; // quality 90, 4:2:0
    encoding.progressive = progressive;
    Bytes out;
    std::string error;
    if (!test::EncodeJpeg(rgb.data(), kWidth, kHeight, 3, encoding, out, error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        std::exit(1);
    }
    return out;
}

const Bytes& File(int progressive)
{
    static const Bytes rgb = PhotoRgb();
    static const Bytes files[2] = {Encode(rgb, false), Encode(rgb, true)};
    return files[progressive];
}

void BM_ReadJpeg(benchmark::State& state)
{
    const Bytes& file = File(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        JpegPicture picture;
        if (ReadJpeg(file.data(), file.size(), picture) != CarrierError::None) {
            state.SkipWithError("the file was refused");
            return;
        }
        benchmark::DoNotOptimize(picture.components[0].Block(0, 0));
    }
}
BENCHMARK(BM_ReadJpeg)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_LibraryReadCoefficients(benchmark::State& state)
{
    const Bytes& file = File(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        benchmark::DoNotOptimize(bench::LibraryReadCoefficients(file.data(), file.size()));
    }
}
BENCHMARK(BM_LibraryReadCoefficients)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// The baseline file tagged with an Exif orientation: the same coefficients.
const Bytes& Oriented(int orientation)
{
    static Bytes files[9];
    Bytes& file = files[orientation];
    if (file.empty()) {
        JpegPicture picture;
        if (ReadJpeg(File(0).data(), File(0).size(), picture) == CarrierError::None) {
            picture.file.reset(); // a file of its own, with this marker alone
            picture.markers = {JpegMarker{0xE1, MinimalExifBlock(static_cast<std::uint16_t>(orientation))}};
            (void)EncodeJpeg(picture, file);
        }
    }
    return file;
}

// Into one buffer, written once before timing: a fresh 36 MB allocation per
// run costs page faults whose price depends on what ran before.
void BM_DecodeJpegPixels(benchmark::State& state)
{
    const auto orientation = static_cast<std::uint16_t>(state.range(0));
    const Bytes& file = Oriented(orientation);
    JpegPicture picture;
    if (ReadJpeg(file.data(), file.size(), picture) != CarrierError::None) {
        state.SkipWithError("the file was refused");
        return;
    }
    Bytes pixels(std::size_t{kWidth} * kHeight * 3, 1);
    for (auto _ : state) {
        if (JpegLibDecodePixels(file.data(), file.size(), JpegLimits{}, kWidth, kHeight, orientation, pixels.data()) !=
            CarrierError::None) {
            state.SkipWithError("the pixels were not decoded");
            return;
        }
        benchmark::DoNotOptimize(pixels.data());
    }
}
BENCHMARK(BM_DecodeJpegPixels)->Arg(1)->Arg(3)->Arg(6)->Unit(benchmark::kMillisecond)->UseRealTime();

class RatioReporter : public bench::CRatioReporter
{
public:
    RatioReporter() : CRatioReporter(Clock::Cpu) {}

    void Finalize() override
    {
        ConsoleReporter::Finalize();
        const char* kinds[] = {"baseline", "progressive"};
        for (int k = 0; k < 2; ++k) {
            const std::string arg = "/" + std::to_string(k);
            Print(std::string("ReadJpeg ") + kinds[k] + " / jpeg_read_coefficients", Get("BM_ReadJpeg" + arg),
                  Get("BM_LibraryReadCoefficients" + arg));
        }
        for (const char* turned : {"3", "6"}) {
            Print(std::string("JpegLibDecodePixels orientation ") + turned + " / as stored",
                  Get(std::string("BM_DecodeJpegPixels/") + turned), Get("BM_DecodeJpegPixels/1"));
        }
    }
};

} // namespace

int main(int argc, char** argv)
{
    RatioReporter reporter;
    return bench::RunWithReporter(argc, argv, reporter);
}
