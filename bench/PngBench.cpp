// The PNG codec on 4000 x 4000 pictures made in memory (a photograph-like one
// with smooth shading and sensor noise, and a flat graphic), each against
// libspng's own work on the same data, measured in one run; the ratios (of
// CPU time: the machines are shared) are printed at the end:
//   ReadPng  / (libspng decode of the same file to RGB + one MD5 of the buffer)
//   WritePng / (libspng encode of the same pixels at the same setting + one MD5)
// and the carrier's own load and save of the same pictures as PNG files:
//   load  / (reading the file + libspng decode to RGB + one MD5 of the buffer)
//   save  / (libspng encode into a file at the same setting + one MD5)
// BM_EncodeSetting measures the compression settings the writer's default
// was chosen from (time, and the file size as a counter).
//
// The twin save: a 4000 x 3000 photograph written by ImageMagick at quality
// 75 (zlib level 7) and 95 (level 9), its samples changed about as
// embedding changes them and saved as the cover's twin (the first save, compression
// setting search included), against ImageMagick encoding the same changed
// pixels (from raw RGB) at the same quality. CPU time on both sides, the child
// process's for ImageMagick; the ratios are printed at the end. Needs
// ImageMagick's `convert`; without it these runs are skipped.
//
// `bench_PngBench --write-pictures DIR` writes both pictures as BMP and PNG
// into DIR (for whole-program comparisons) and exits.
#include "bench/BenchSupport.h"
#include "carrier/Carrier.h"
#include "carrier/picture/CarrierPicture.h"
#include "carrier/picture/bmp/BmpWriter.h"
#include "carrier/picture/png/PngReader.h"
#include "carrier/picture/png/PngWriter.h"
#include "crypto/Md5.h"

#include <benchmark/benchmark.h>
#include <spng.h>
#include <sys/resource.h>
#include <zlib.h>

#include <ctime>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace quillmere;
using Bytes = std::vector<std::uint8_t>;

constexpr std::int32_t kSide = 4000;
const char* const kKinds[] = {"photo", "flat"};

// Shading from three separable waves plus noise of +-4 per sample: about
// what a camera picture compresses like.
Bytes PhotoPixels()
{
    const std::size_t side = kSide;
    std::vector<float> alongX(side * 3), alongY(side * 3), diagonal(side * 2 * 3);
    for (std::size_t i = 0; i < side; ++i) {
        for (std::size_t c = 0; c < 3; ++c) {
            alongX[i * 3 + c] = 70.0F * std::sin(static_cast<float>(i) * 0.0031F + static_cast<float>(c));
            alongY[i * 3 + c] = 40.0F * std::cos(static_cast<float>(i) * 0.0023F + 0.7F * static_cast<float>(c));
        }
    }
    for (std::size_t i = 0; i < side * 2; ++i) {
        for (std::size_t c = 0; c < 3; ++c) {
            diagonal[i * 3 + c] = 12.0F * std::sin(static_cast<float>(i) * 0.045F + 2.0F * static_cast<float>(c));
        }
    }
    Bytes pixels(side * side * 3);
    std::uint32_t state = 12345;
    for (std::size_t y = 0; y < side; ++y) {
        for (std::size_t x = 0; x < side; ++x) {
            for (std::size_t c = 0; c < 3; ++c) {
                state = state * 1664525U + 1013904223U;
                const float noise = static_cast<float>(state >> 29) - 4.0F + static_cast<float>((state >> 28) & 1U);
                const float v = 128.0F + alongX[x * 3 + c] + alongY[y * 3 + c] + diagonal[(x + y) * 3 + c] + noise;
                pixels[(y * side + x) * 3 + 2 - c] = static_cast<std::uint8_t>(std::clamp(v, 0.0F, 255.0F));
            }
        }
    }
    return pixels;
}

// A white page with solid panels, thin rules and rows of dark "glyphs".
Bytes FlatPixels()
{
    const std::size_t side = kSide;
    Bytes pixels(side * side * 3, 0xFF);
    const auto fill = [&](std::size_t x0, std::size_t y0, std::size_t w, std::size_t h, std::uint32_t rgb) {
        for (std::size_t y = y0; y < std::min(side, y0 + h); ++y) {
            for (std::size_t x = x0; x < std::min(side, x0 + w); ++x) {
                std::uint8_t* p = pixels.data() + (y * side + x) * 3;
                p[0] = static_cast<std::uint8_t>(rgb);
                p[1] = static_cast<std::uint8_t>(rgb >> 8);
                p[2] = static_cast<std::uint8_t>(rgb >> 16);
            }
        }
    };
    fill(0, 0, side, 300, 0x1E3A8A);
    fill(200, 500, 1400, 1200, 0xF59E0B);
    fill(2200, 500, 1500, 1200, 0x10B981);
    fill(200, 1900, 3500, 8, 0x111827);
    std::uint32_t state = 99;
    for (std::size_t line = 0; line < 80; ++line) {
        const std::size_t y = 2000 + line * 24;
        for (std::size_t x = 200; x < 3700;) {
            state = state * 1664525U + 1013904223U;
            const std::size_t glyph = 6 + (state >> 28);
            fill(x, y, glyph, 14, 0x1F2937);
            x += glyph + 3 + ((state >> 24) & 7U) * ((state >> 27 & 1U) != 0 ? 2 : 0);
        }
    }
    return pixels;
}

// The same pixels as libspng takes them: top row first, red, green, blue.
Bytes TopDownRgb(const Bytes& bgr)
{
    const std::size_t row = std::size_t{kSide} * 3;
    Bytes rgb(bgr.size());
    for (std::size_t y = 0; y < std::size_t{kSide}; ++y) {
        const std::uint8_t* in = bgr.data() + (kSide - 1 - y) * row;
        std::uint8_t* out = rgb.data() + y * row;
        for (std::size_t i = 0; i < row; i += 3) {
            out[i] = in[i + 2];
            out[i + 1] = in[i + 1];
            out[i + 2] = in[i];
        }
    }
    return rgb;
}

struct Picture
{
    Bytes pixels; // the carrier buffer
    Bytes rgb;    // the same, as libspng takes it
    Bytes png;    // written with the default setting
};

const Picture& Pictures(int kind)
{
    static Picture pictures[2];
    static bool made = false;
    if (!made) {
        for (int k = 0; k < 2; ++k) {
            pictures[k].pixels = k == 0 ? PhotoPixels() : FlatPixels();
            pictures[k].rgb = TopDownRgb(pictures[k].pixels);
            const PngPicture picture{kSide, kSide, pictures[k].pixels.data(), nullptr, nullptr};
            if (EncodePng(picture, pictures[k].png) != CarrierError::None) {
                std::fprintf(stderr, "setup of the %s picture failed\n", kKinds[k]);
                std::exit(1);
            }
        }
        made = true;
    }
    return pictures[kind];
}

void BM_ReadPng(benchmark::State& state)
{
    const Picture& picture = Pictures(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        PngImage image;
        if (ReadPng(picture.png.data(), picture.png.size(), image) != CarrierError::None) {
            state.SkipWithError("decode failed");
            break;
        }
        benchmark::DoNotOptimize(image.pixels.get());
    }
    state.counters["file_bytes"] = static_cast<double>(picture.png.size());
}
BENCHMARK(BM_ReadPng)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// libspng's plain decode of a PNG file held in memory into a fresh RGB buffer; null on failure.
std::unique_ptr<std::uint8_t[]> SpngDecodeRgb(const Bytes& png)
{
    spng_ctx* ctx = spng_ctx_new(0);
    std::size_t size = 0;
    std::unique_ptr<std::uint8_t[]> out;
    if (ctx != nullptr && spng_set_png_buffer(ctx, png.data(), png.size()) == SPNG_OK &&
        spng_decoded_image_size(ctx, SPNG_FMT_RGB8, &size) == SPNG_OK) {
        out.reset(new std::uint8_t[size]);
        if (spng_decode_image(ctx, out.get(), size, SPNG_FMT_RGB8, 0) != SPNG_OK) {
            out.reset();
        }
    }
    spng_ctx_free(ctx);
    return out;
}

// The floor: libspng's plain decode of the same file into a fresh RGB buffer.
void BM_SpngDecode(benchmark::State& state)
{
    const Picture& picture = Pictures(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        const std::unique_ptr<std::uint8_t[]> out = SpngDecodeRgb(picture.png);
        if (!out) {
            state.SkipWithError("decode failed");
            break;
        }
        benchmark::DoNotOptimize(out.get());
    }
}
BENCHMARK(BM_SpngDecode)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Md5Buffer(benchmark::State& state)
{
    const Picture& picture = Pictures(0);
    for (auto _ : state) {
        Md5Digest digest{};
        if (!ComputeMd5(picture.pixels.data(), picture.pixels.size(), digest)) {
            state.SkipWithError("md5 failed");
        }
        benchmark::DoNotOptimize(digest);
    }
}
BENCHMARK(BM_Md5Buffer)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_WritePng(benchmark::State& state)
{
    const Picture& picture = Pictures(static_cast<int>(state.range(0)));
    std::size_t written = 0;
    for (auto _ : state) {
        Bytes png;
        if (EncodePng(PngPicture{kSide, kSide, picture.pixels.data(), nullptr, nullptr}, png) != CarrierError::None) {
            state.SkipWithError("encode failed");
            break;
        }
        written = png.size();
        benchmark::DoNotOptimize(png.data());
    }
    state.counters["file_bytes"] = static_cast<double>(written);
}
BENCHMARK(BM_WritePng)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// libspng encoding `rgb` at `compression` into `file`, or into its own buffer
// when `file` is null; the size of that buffer (or 1 for a file), 0 on failure.
std::size_t SpngEncode(const Bytes& rgb, const PngCompression& compression, std::FILE* file = nullptr)
{
    spng_ctx* ctx = spng_ctx_new(SPNG_CTX_ENCODER);
    spng_ihdr ihdr{};
    ihdr.width = kSide;
    ihdr.height = kSide;
    ihdr.bit_depth = 8;
    ihdr.color_type = SPNG_COLOR_TYPE_TRUECOLOR;
    std::size_t size = 0;
    int error = SPNG_OK;
    const int output = file != nullptr ? spng_set_png_file(ctx, file) : spng_set_option(ctx, SPNG_ENCODE_TO_BUFFER, 1);
    if (ctx == nullptr || output != SPNG_OK || spng_set_ihdr(ctx, &ihdr) != SPNG_OK ||
        spng_set_option(ctx, SPNG_IMG_COMPRESSION_LEVEL, compression.level) != SPNG_OK ||
        spng_set_option(ctx, SPNG_IMG_COMPRESSION_STRATEGY, compression.strategy) != SPNG_OK ||
        spng_set_option(ctx, SPNG_FILTER_CHOICE, compression.filters) != SPNG_OK) {
        error = SPNG_EINTERNAL;
    }
    if (error == SPNG_OK) {
        error = spng_encode_image(ctx, rgb.data(), rgb.size(), SPNG_FMT_PNG, SPNG_ENCODE_FINALIZE);
    }
    if (error == SPNG_OK && file == nullptr) {
        void* png = spng_get_png_buffer(ctx, &size, &error);
        std::free(png);
    } else if (error == SPNG_OK) {
        size = 1;
    }
    spng_ctx_free(ctx);
    return error == SPNG_OK ? size : 0;
}

// The floor for writing: libspng's plain encode of the same pixels at the same setting.
void BM_SpngEncode(benchmark::State& state)
{
    const Picture& picture = Pictures(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        if (SpngEncode(picture.rgb, PngCompression{}) == 0) {
            state.SkipWithError("encode failed");
            break;
        }
    }
}
BENCHMARK(BM_SpngEncode)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// Arguments: picture, zlib level, zlib strategy, filter choice (0: adaptive, else one filter type + 1).
void BM_EncodeSetting(benchmark::State& state)
{
    const Picture& picture = Pictures(static_cast<int>(state.range(0)));
    PngCompression compression;
    compression.level = static_cast<int>(state.range(1));
    compression.strategy = static_cast<int>(state.range(2));
    const int filter = static_cast<int>(state.range(3));
    compression.filters = filter == 0 ? SPNG_FILTER_CHOICE_ALL : (SPNG_FILTER_CHOICE_NONE << (filter - 1));
    std::size_t size = 0;
    for (auto _ : state) {
        size = SpngEncode(picture.rgb, compression);
        if (size == 0) {
            state.SkipWithError("encode failed");
            break;
        }
    }
    state.counters["file_bytes"] = static_cast<double>(size);
    state.counters["percent_of_raw"] = 100.0 * static_cast<double>(size) / static_cast<double>(picture.rgb.size());
}
BENCHMARK(BM_EncodeSetting)
    ->ArgsProduct({{0, 1}, {1, 3, 6, 9}, {Z_FILTERED}, {0}})
    ->ArgsProduct({{0, 1}, {6}, {Z_DEFAULT_STRATEGY, Z_RLE}, {0}})
    ->ArgsProduct({{0, 1}, {6}, {Z_RLE}, {1, 3, 5}})
    ->ArgNames({"picture", "level", "strategy", "filter"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(2);

// The two pictures as carrier files (saved by the carrier: a valid digest,
// no items) in a folder of their own, removed at the end.
struct CarrierFiles
{
    bench::CScratchDir folder{"pngbench"};
    std::string png[2];

    CarrierFiles()
    {
        for (int k = 0; k < 2; ++k) {
            png[k] = folder.File(std::string(kKinds[k]) + ".png");
            CCarrier carrier;
            if (!bench::WriteFile(png[k], Pictures(k).png) || !carrier.LoadBitmapFile(png[k]) ||
                !carrier.SaveBitmapFile(png[k], CarrierFormat::Png)) {
                std::fprintf(stderr, "setup of the %s carrier failed\n", kKinds[k]);
                std::exit(1);
            }
        }
    }
    [[nodiscard]] std::string Output(const char* name) const { return folder.File(name); }
};

const CarrierFiles& Files()
{
    static const CarrierFiles files;
    return files;
}

void BM_LoadPngCarrier(benchmark::State& state)
{
    const std::string& path = Files().png[state.range(0)];
    for (auto _ : state) {
        CCarrier carrier;
        if (!carrier.LoadBitmapFile(path) || !carrier.DigestValid()) {
            state.SkipWithError("load failed");
            break;
        }
        benchmark::DoNotOptimize(carrier.Buffer());
    }
}
BENCHMARK(BM_LoadPngCarrier)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// The floor for loading: the file read into memory and decoded by libspng into a fresh RGB buffer.
void BM_SpngDecodeFile(benchmark::State& state)
{
    const std::string& path = Files().png[state.range(0)];
    for (auto _ : state) {
        std::FILE* file = std::fopen(path.c_str(), "rb");
        Bytes bytes(std::filesystem::file_size(path));
        const bool read = file != nullptr && std::fread(bytes.data(), 1, bytes.size(), file) == bytes.size();
        if (file != nullptr) {
            std::fclose(file);
        }
        const std::unique_ptr<std::uint8_t[]> out = read ? SpngDecodeRgb(bytes) : nullptr;
        if (!out) {
            state.SkipWithError("decode failed");
            break;
        }
        benchmark::DoNotOptimize(out.get());
    }
}
BENCHMARK(BM_SpngDecodeFile)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_SavePngCarrier(benchmark::State& state)
{
    CCarrier carrier;
    if (!carrier.LoadBitmapFile(Files().png[state.range(0)])) {
        state.SkipWithError("load failed");
        return;
    }
    const std::string out = Files().Output("saved.png");
    for (auto _ : state) {
        if (!carrier.SaveBitmapFile(out, CarrierFormat::Png)) {
            state.SkipWithError("save failed");
            break;
        }
    }
}
BENCHMARK(BM_SavePngCarrier)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// The floor for saving: libspng's encode of the same pixels at the same setting, into a file.
void BM_SpngEncodeFile(benchmark::State& state)
{
    const Bytes& rgb = Pictures(static_cast<int>(state.range(0))).rgb;
    const std::string out = Files().Output("plain.png");
    for (auto _ : state) {
        std::FILE* file = std::fopen(out.c_str(), "wb");
        const bool encoded = file != nullptr && SpngEncode(rgb, PngCompression{}, file) != 0;
        if ((file != nullptr && std::fclose(file) != 0) || !encoded) {
            state.SkipWithError("encode failed");
            break;
        }
    }
}
BENCHMARK(BM_SpngEncodeFile)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

int WritePictures(const std::string& folder)
{
    for (int k = 0; k < 2; ++k) {
        const Picture& picture = Pictures(k);
        const std::string base = folder + "/" + kKinds[k];
        BmpImage info;
        info.width = kSide;
        info.height = kSide;
        std::FILE* bmp = std::fopen((base + ".bmp").c_str(), "wb");
        const bool bmpWritten = bmp != nullptr && WriteBmp24(bmp, info, picture.pixels.data());
        if (bmp != nullptr && std::fclose(bmp) != 0) {
            return 1;
        }
        if (!bmpWritten || !bench::WriteFile(base + ".png", picture.png)) {
            std::fprintf(stderr, "cannot write %s.bmp / .png\n", base.c_str());
            return 1;
        }
    }
    return 0;
}

// The twin save's cover: a photograph scaled to 4000 x 3000 and written by
// ImageMagick at `quality`, and the same pixels as raw RGB for its encoder.
struct TwinCover
{
    bool made = false;
    Bytes png;
    std::string raw; // the changed pixels, top row first, RGB
};

// What embedding does, about: one sample in 64 one up or down.
void ChangeSamples(std::uint8_t* pixels, std::size_t size)
{
    for (std::size_t i = 0; i < size; i += 64) {
        pixels[i] = static_cast<std::uint8_t>(pixels[i] ^ 1);
    }
}

// The carrier buffer as raw RGB rows, top row first.
bool WriteRawRgb(const std::string& path, const CarrierPicture& picture)
{
    const std::size_t width = static_cast<std::size_t>(picture.image.width);
    const std::size_t height = static_cast<std::size_t>(picture.image.height);
    Bytes rgb(width * height * 3);
    for (std::size_t y = 0; y < height; ++y) {
        const std::uint8_t* in = picture.image.pixels.get() + (height - 1 - y) * width * 3;
        std::uint8_t* out = rgb.data() + y * width * 3;
        for (std::size_t i = 0; i < width * 3; i += 3) {
            out[i] = in[i + 2];
            out[i + 1] = in[i + 1];
            out[i + 2] = in[i];
        }
    }
    return bench::WriteFile(path, rgb);
}

const bench::CScratchDir& TwinFolder()
{
    static const bench::CScratchDir folder("pngtwin");
    return folder;
}

const TwinCover& Twin(int quality)
{
    static TwinCover covers[2];
    TwinCover& cover = covers[quality == 95 ? 1 : 0];
    if (!cover.made) {
        const std::string png = TwinFolder().File("cover" + std::to_string(quality) + ".png");
        cover.raw = TwinFolder().File("cover" + std::to_string(quality) + ".rgb");
        const std::string make = "convert '" QUILLMERE_PHOTOS_DIR "/aloe.png' -resize '4000x3000!' -quality " +
                                 std::to_string(quality) + " '" + png + "' && convert '" + png +
                                 "' -depth 8 'rgb:" + cover.raw + "'";
        if (std::system(make.c_str()) == 0) {
            std::FILE* file = std::fopen(png.c_str(), "rb");
            if (file != nullptr) {
                cover.png.resize(std::filesystem::file_size(png));
                cover.made = std::fread(cover.png.data(), 1, cover.png.size(), file) == cover.png.size();
                std::fclose(file);
            }
            CarrierPicture picture;
            cover.made =
                cover.made && ReadCarrierPicture(cover.png.data(), cover.png.size(), picture) == CarrierError::None;
            if (cover.made) {
                ChangeSamples(picture.image.pixels.get(), picture.image.pixelSize);
                cover.made = WriteRawRgb(cover.raw, picture);
            }
        }
    }
    return cover;
}

double CpuMs(int who)
{
    rusage usage{};
    getrusage(who, &usage);
    return (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3 +
           (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
}

// Arguments: ImageMagick's quality (75: level 7, 95: level 9).
void BM_TwinSave(benchmark::State& state)
{
    const int quality = static_cast<int>(state.range(0));
    const TwinCover& cover = Twin(quality);
    if (!cover.made) {
        state.SkipWithError("no ImageMagick cover");
        return;
    }
    double cpu = 0;
    std::size_t written = 0;
    for (auto _ : state) {
        // A fresh load each time: the setting search belongs to the first save.
        state.PauseTiming();
        CarrierPicture picture;
        if (ReadCarrierPicture(cover.png.data(), cover.png.size(), picture) != CarrierError::None) {
            state.SkipWithError("load failed");
            break;
        }
        std::uint8_t* pixels = picture.image.pixels.get();
        ChangeSamples(pixels, picture.image.pixelSize);
        state.ResumeTiming();
        const double before = CpuMs(RUSAGE_SELF);
        Bytes out;
        if (!EncodeCarrierPicture(picture, pixels, CarrierFormat::Png, out)) {
            state.SkipWithError("save failed");
            break;
        }
        cpu += CpuMs(RUSAGE_SELF) - before;
        written = out.size();
    }
    state.counters["cpu_ms"] = cpu / static_cast<double>(state.iterations());
    state.counters["file_bytes"] = static_cast<double>(written);
    state.counters["cover_bytes"] = static_cast<double>(cover.png.size());
}
BENCHMARK(BM_TwinSave)->Arg(75)->Arg(95)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

void BM_ImageMagickEncode(benchmark::State& state)
{
    const int quality = static_cast<int>(state.range(0));
    const TwinCover& cover = Twin(quality);
    if (!cover.made) {
        state.SkipWithError("no ImageMagick cover");
        return;
    }
    const std::string out = TwinFolder().File("im.png");
    const std::string command = "convert -size 4000x3000 -depth 8 'rgb:" + cover.raw + "' -quality " +
                                std::to_string(quality) + " '" + out + "'";
    double cpu = 0;
    for (auto _ : state) {
        const double before = CpuMs(RUSAGE_CHILDREN);
        if (std::system(command.c_str()) != 0) {
            state.SkipWithError("convert failed");
            break;
        }
        cpu += CpuMs(RUSAGE_CHILDREN) - before;
    }
    state.counters["cpu_ms"] = cpu / static_cast<double>(state.iterations());
}
BENCHMARK(BM_ImageMagickEncode)->Arg(75)->Arg(95)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

// One ratio: the sum of some runs against the sum of others.
struct Ratio
{
    std::string what;
    std::vector<std::string> measured; // benchmark names with their arguments, e.g. "BM_ReadPng/0"
    std::vector<std::string> baseline;
};

class RatioReporter : public bench::CRatioReporter
{
public:
    explicit RatioReporter(std::vector<Ratio> ratios) : CRatioReporter(Clock::Cpu), m_ratios(std::move(ratios)) {}

    void ReportRuns(const std::vector<Run>& runs) override
    {
        CRatioReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            const auto cpu = run.counters.find("cpu_ms");
            if (!run.error_occurred && cpu != run.counters.end()) {
                m_cpuMs[run.run_name.function_name + "/" + run.run_name.args] = cpu->second.value;
            }
        }
    }

    void Finalize() override
    {
        ConsoleReporter::Finalize();
        for (const Ratio& ratio : m_ratios) {
            Print(ratio.what, Sum(ratio.measured), Sum(ratio.baseline));
        }
        // CPU time of the save against that of the ImageMagick process.
        for (const char* quality : {"75", "95"}) {
            const auto twin = m_cpuMs.find(std::string("BM_TwinSave/") + quality);
            const auto magick = m_cpuMs.find(std::string("BM_ImageMagickEncode/") + quality);
            Print(std::string("twin save / ImageMagick encode, quality ") + quality,
                  twin == m_cpuMs.end() ? -1.0 : twin->second, magick == m_cpuMs.end() ? -1.0 : magick->second);
        }
    }

private:
    std::vector<Ratio> m_ratios;
    std::map<std::string, double> m_cpuMs;
};

} // namespace

int main(int argc, char** argv)
{
    if (argc == 3 && std::strcmp(argv[1], "--write-pictures") == 0) {
        return WritePictures(argv[2]);
    }
    std::vector<Ratio> ratios;
    for (int k = 0; k < 2; ++k) {
        const std::string arg = "/" + std::to_string(k);
        const std::string kind = kKinds[k];
        ratios.push_back({"ReadPng " + kind + " / libspng decode", {"BM_ReadPng" + arg}, {"BM_SpngDecode" + arg}});
        ratios.push_back({"ReadPng " + kind + " / (libspng decode + MD5)",
                          {"BM_ReadPng" + arg},
                          {"BM_SpngDecode" + arg, "BM_Md5Buffer"}});
        ratios.push_back({"WritePng " + kind + " / libspng encode", {"BM_WritePng" + arg}, {"BM_SpngEncode" + arg}});
        ratios.push_back({"WritePng " + kind + " / (libspng encode + MD5)",
                          {"BM_WritePng" + arg},
                          {"BM_SpngEncode" + arg, "BM_Md5Buffer"}});
        ratios.push_back({"carrier load " + kind + ".png / (file read + libspng decode + MD5)",
                          {"BM_LoadPngCarrier" + arg},
                          {"BM_SpngDecodeFile" + arg, "BM_Md5Buffer"}});
        ratios.push_back({"carrier save " + kind + ".png / (libspng encode into a file + MD5)",
                          {"BM_SavePngCarrier" + arg},
                          {"BM_SpngEncodeFile" + arg, "BM_Md5Buffer"}});
    }
    RatioReporter reporter(std::move(ratios));
    return bench::RunWithReporter(argc, argv, reporter);
}
