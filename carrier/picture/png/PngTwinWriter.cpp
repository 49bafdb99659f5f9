// A PNG written back as the file it was loaded from: the cover's chunks
// copied as stored, only the image data made anew, and made the way the
// cover's was (PngDeflate.h).
#include "carrier/picture/png/PngTwinWriter.h"

#include "carrier/picture/png/PngConvert.h"
#include "carrier/picture/png/PngCover.h"
#include "carrier/picture/png/PngDeflate.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace quillmere {

namespace {

// The eight bytes every PNG file opens with; both write paths send them before IHDR.
const std::uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

// The kind of file that will be written. `sameKind` decides how the chunks tied to the samples
// (PLTE, tRNS, sBIT, hIST, bKGD) are treated: copied as stored when it is true, dropped or
// converted when it is false.
struct Output
{
    std::uint8_t colorType = 2;
    std::uint8_t bitDepth = 8;
    bool sameKind = true; // colour type and depth as the cover's
};

// True when each of the `pixels` blue, green, red triples holds three equal bytes; no pixels at
// all gives true. A grey cover stays grey only when this holds.
bool AllGrey(const std::uint8_t* bgr, std::size_t pixels)
{
    for (std::size_t i = 0; i < pixels; ++i, bgr += 3) {
        if (bgr[0] != bgr[1] || bgr[1] != bgr[2]) {
            return false;
        }
    }
    return true;
}

// PNG stores its 16-bit fields big-endian, high byte first; tRNS and bKGD samples are read this
// way.
std::uint16_t ReadBig16(const std::uint8_t* p)
{
    return static_cast<std::uint16_t>((p[0] << 8) | p[1]);
}

// The sample a 16-bit file gets: the file's own where the buffer still holds
// its reduction, else the buffer's byte widened, which reads back as that byte.
std::uint16_t Pick16(std::uint16_t sample, std::uint8_t byte)
{
    // Example: a file sample 0x1234 reduces to 18. While the buffer still holds 18, 0x1234 is
    // written. If the buffer now holds 19, 19 x 257 = 4883 is written, and 4883 x 255 / 65535 is
    // exactly 19, because 65535 = 255 x 257.
    return ReducePngSample16(sample) == byte ? sample : static_cast<std::uint16_t>(byte * 257U);
}

// Whether the cover's tRNS colour key, applied to the samples as they will
// be written, still gives the alpha plane (a changed sample may have left or
// met the key).
bool KeyStillHolds(const PngPicture& picture, const PngCover& cover, const Output& out, std::size_t pixels)
{
    // There is nothing to check without a tRNS chunk before the image data, or without an alpha
    // plane.
    const auto trns = std::find_if(cover.before.begin(), cover.before.end(),
                                   [](const PngChunk& c) { return std::memcmp(c.type.data(), "tRNS", 4) == 0; });
    if (trns == cover.before.end() || picture.alpha == nullptr) {
        return true;
    }
    const bool grey = out.colorType == 0;
    // A grey key is one 2-byte sample and an RGB key is three. Any other length cannot be checked,
    // so the kind is given up.
    if (trns->data.size() != (grey ? 2U : 6U)) {
        return false;
    }
    const std::uint16_t key[3] = {ReadBig16(trns->data.data()), grey ? std::uint16_t{0} : ReadBig16(&trns->data[2]),
                                  grey ? std::uint16_t{0} : ReadBig16(&trns->data[4])};
    // Each pixel's written value is compared with the key. At 8 bits that value is the byte
    // itself; at 16 bits it is the Pick16 result. Channel c = 0 is red, which is bgr[2] and sample
    // i x 3 + 2 in the buffer's order. Alpha must be 0 exactly where the key matches and 255
    // everywhere else: a colour key cannot express partial alpha.
    for (std::size_t i = 0; i < pixels; ++i) {
        const std::uint8_t* bgr = picture.pixels + i * 3;
        bool match = true;
        for (int c = 0; c < (grey ? 1 : 3) && match; ++c) {
            const std::uint8_t byte = grey ? bgr[0] : bgr[2 - c];
            std::uint16_t written = byte;
            if (out.bitDepth == 16) {
                written = Pick16(grey ? (*picture.samples16)[i] : (*picture.samples16)[i * 3 + 2 - c], byte);
            }
            match = written == key[c];
        }
        if ((picture.alpha[i] == 0) != match || (picture.alpha[i] != 0 && picture.alpha[i] != 255)) {
            return false;
        }
    }
    return true;
}

// A palette cover or a cover under 8 bits becomes 8-bit RGB, or RGBA when the picture has
// transparency, because the buffer keeps no palette or packed samples. A grey cover (type 0 or 4)
// stays grey only if every pixel is grey; otherwise type 4 becomes 6 and type 0 becomes 2.
Output ChooseOutput(const PngPicture& picture, const PngCover& cover, std::size_t pixels)
{
    const std::uint8_t type = cover.ColorType();
    const std::uint8_t depth = cover.BitDepth();
    const bool transparent = picture.alpha != nullptr;
    Output out;
    if (type == 3 || depth < 8) {
        out.colorType = transparent ? 6 : 2;
    } else if (type == 0 || type == 4) {
        const bool grey = AllGrey(picture.pixels, pixels);
        out.colorType = grey ? type : (type == 4 ? 6 : 2);
    } else {
        out.colorType = type;
    }
    // 16 bits are kept only when the cover is 16-bit and `samples16` holds one entry per sample of
    // the cover's kind. Example: a 10 x 10 RGB cover needs 300 entries.
    const std::size_t samples = pixels * ((type == 0 || type == 4) ? 1 : 3);
    const bool have16 = picture.samples16 != nullptr && picture.samples16->size() == samples;
    out.bitDepth = depth == 16 && have16 ? 16 : 8;
    out.sameKind = out.colorType == type && out.bitDepth == depth;
    if (out.sameKind && (type == 0 || type == 2) && !KeyStillHolds(picture, cover, out, pixels)) {
        out.sameKind = false;
    }
    // Transparency that came from tRNS cannot follow into another kind: it becomes an alpha channel.
    if (!out.sameKind && transparent && (out.colorType == 0 || out.colorType == 2)) {
        // Adding 4 turns grey (0) into grey+alpha (4) and RGB (2) into RGBA (6). The tRNS chunk
        // itself is dropped by EmitChanged once `sameKind` is false.
        out.colorType = static_cast<std::uint8_t>(out.colorType + 4);
    }
    return out;
}

bool Is(const PngChunk& chunk, const char* type)
{
    return std::memcmp(chunk.type.data(), type, 4) == 0;
}

// Chunks this writer knows to describe the picture apart from its samples:
// kept whatever the bit telling an editor whether to copy them says.
bool KnownIndependent(const PngChunk& chunk)
{
    static const char* const kTypes[] = {"tEXt", "zTXt", "iTXt", "tIME", "pHYs", "gAMA", "cHRM",
                                         "sRGB", "iCCP", "eXIf", "sPLT", "cICP", "mDCV", "cLLI"};
    for (const char* type : kTypes) {
        if (Is(chunk, type)) {
            return true;
        }
    }
    return false;
}

// A sample of `depth` bits widened to 16.
std::uint16_t Widen(std::uint32_t value, std::uint8_t depth)
{
    // Returns 16-bit values unchanged; any other depth is scaled to 16 bits with rounding.
    // Example: depth 4, value 5: max = 15, and (5 x 65535 + 7) / 15 = 21845 = 0x5555.
    if (depth >= 16) {
        return static_cast<std::uint16_t>(value);
    }
    const std::uint32_t max = (1U << depth) - 1;
    return static_cast<std::uint16_t>((value * 65535U + max / 2) / max);
}

// The cover's bKGD for the output's kind, or false when it has none that can be given.
bool ConvertBackground(const PngCover& cover, const PngChunk& chunk, const Output& out, std::vector<std::uint8_t>& data)
{
    // bKGD takes a form that depends on the colour type. It is a 1-byte palette index for type 3,
    // one 2-byte sample for grey, and three 2-byte samples for RGB. Any other length, or an index
    // beyond PLTE, gives false, and the chunk is then left out.
    const std::uint8_t type = cover.ColorType();
    const std::uint8_t depth = cover.BitDepth();
    std::uint16_t rgb[3] = {0, 0, 0};
    if (type == 3) {
        if (chunk.data.size() != 1) {
            return false;
        }
        const auto palette =
            std::find_if(cover.before.begin(), cover.before.end(), [](const PngChunk& c) { return Is(c, "PLTE"); });
        const std::size_t index = chunk.data[0];
        if (palette == cover.before.end() || palette->data.size() < index * 3 + 3) {
            return false;
        }
        for (int c = 0; c < 3; ++c) {
            rgb[c] = Widen(palette->data[index * 3 + c], 8);
        }
    } else if (type == 0 || type == 4) {
        if (chunk.data.size() != 2) {
            return false;
        }
        rgb[0] = rgb[1] = rgb[2] = Widen(ReadBig16(chunk.data.data()), depth);
    } else {
        if (chunk.data.size() != 6) {
            return false;
        }
        for (int c = 0; c < 3; ++c) {
            rgb[c] = Widen(ReadBig16(chunk.data.data() + 2 * c), depth);
        }
    }
    // Grey output gets one value and RGB or RGBA output gets three. Grey output only occurs for a
    // grey cover, so its three widened values are equal.
    const std::size_t values = PngChannels(out.colorType) >= 3 ? 3 : 1;
    data.clear();
    for (std::size_t c = 0; c < values; ++c) {
        // At 8 bits the value is reduced, but it is still written as a 2-byte field, which is how
        // bKGD stores every depth.
        const std::uint16_t v = out.bitDepth == 16 ? rgb[c] : ReducePngSample16(rgb[c]);
        data.push_back(static_cast<std::uint8_t>(v >> 8));
        data.push_back(static_cast<std::uint8_t>(v));
    }
    return true;
}

// Pairs the caller's sink with its context, so the one Emit function serves both the direct writes
// and CPngIdatWriter's callback.
struct Emitter
{
    PngSink sink;
    void* context;
};

bool Emit(void* context, const std::uint8_t* data, std::size_t size)
{
    auto* emitter = static_cast<Emitter*>(context);
    return emitter->sink(emitter->context, data, size);
}

// Writes the length big-endian, then the type, the data and the CRC as read. The CRC is copied
// rather than recomputed, so the chunk's bytes match the cover's. A chunk with no data skips the
// data call.
bool EmitStored(Emitter& emitter, const PngChunk& chunk)
{
    std::uint8_t head[8] = {
        static_cast<std::uint8_t>(chunk.data.size() >> 24), static_cast<std::uint8_t>(chunk.data.size() >> 16),
        static_cast<std::uint8_t>(chunk.data.size() >> 8), static_cast<std::uint8_t>(chunk.data.size())};
    std::memcpy(head + 4, chunk.type.data(), 4);
    const std::uint8_t tail[4] = {static_cast<std::uint8_t>(chunk.crc >> 24),
                                  static_cast<std::uint8_t>(chunk.crc >> 16), static_cast<std::uint8_t>(chunk.crc >> 8),
                                  static_cast<std::uint8_t>(chunk.crc)};
    return Emit(&emitter, head, 8) && (chunk.data.empty() || Emit(&emitter, chunk.data.data(), chunk.data.size())) &&
           Emit(&emitter, tail, 4);
}

// The cover's file again, chunk by chunk.
CarrierError WriteStored(const PngCover& cover, Emitter& emitter)
{
    // Each `ok &&` stops all further writes after the first sink failure.
    bool ok = Emit(&emitter, kSignature, 8) && EmitStored(emitter, cover.header);
    for (const PngChunk& chunk : cover.before) {
        ok = ok && EmitStored(emitter, chunk);
    }
    std::size_t at = 0;
    // The IDAT chunks are cut from the kept stream at the cover's own chunk sizes, so the split is
    // the same as in the cover.
    for (const std::uint32_t size : cover.idatSizes) {
        ok = ok && EmitPngChunk(Emit, &emitter, "IDAT", cover.stream.data() + at, size);
        at += size;
    }
    for (const PngChunk& chunk : cover.after) {
        ok = ok && EmitStored(emitter, chunk);
    }
    ok = ok && EmitPngChunk(Emit, &emitter, "IEND", nullptr, 0);
    return ok ? CarrierError::None : CarrierError::WriteFailed;
}

// One stored chunk of a changed picture: as it was, converted, or left out.
bool EmitChanged(Emitter& emitter, const PngCover& cover, const PngChunk& chunk, const Output& out)
{
    // Colour and text chunks are copied as they are. Chunks that describe the samples survive only
    // when `sameKind` holds; bKGD alone is converted when it does not.
    if (KnownIndependent(chunk)) {
        return EmitStored(emitter, chunk);
    }
    if (Is(chunk, "PLTE") || Is(chunk, "tRNS") || Is(chunk, "sBIT") || Is(chunk, "hIST")) {
        return !out.sameKind || EmitStored(emitter, chunk);
    }
    if (Is(chunk, "bKGD")) {
        if (out.sameKind) {
            return EmitStored(emitter, chunk);
        }
        std::vector<std::uint8_t> data;
        // A bKGD that cannot be converted is left out; this returns true without writing anything.
        return !ConvertBackground(cover, chunk, out, data) ||
               EmitPngChunk(Emit, &emitter, "bKGD", data.data(), data.size());
    }
    // Unknown: the fourth letter's case says whether an editor that changed
    // the image data may copy it.
    const bool safeToCopy = (chunk.type[3] & 0x20) != 0;
    // Bit 0x20 of the fourth letter means lower case, which marks the chunk as safe to copy.
    // Unknown chunks without that bit are dropped.
    return !safeToCopy || EmitStored(emitter, chunk);
}

// The IDAT chunk size of the cover's writer: that of every chunk but the
// last, or for a single chunk the smallest common buffer size it fits.
std::size_t ChunkBytes(const PngCover& cover)
{
    // Examples: chunks of 8192, 8192 and 3000 bytes give 8192. A single 5000-byte chunk gives
    // 8192, and a single 40000-byte chunk gives 65536. A single chunk above 65536 bytes gives
    // 0x7FFFFFFF, so everything stays in one chunk. A cover with no chunk sizes gives 8192.
    if (cover.idatSizes.size() > 1) {
        return cover.idatSizes.front();
    }
    const std::size_t only = cover.idatSizes.empty() ? 0 : cover.idatSizes.front();
    for (const std::size_t common : {std::size_t{8192}, std::size_t{32768}, std::size_t{65536}}) {
        if (only <= common) {
            return common;
        }
    }
    return 0x7FFFFFFFU;
}

// One output row (top row `y` of the picture) into `row`.
void BuildRow(const PngPicture& picture, const PngCover& cover, const Output& out, std::uint32_t y, std::uint8_t* row)
{
    const std::uint32_t width = cover.Width();
    // The buffer holds rows bottom row first. With height 10, top row y = 0 is buffer row 9.
    const std::size_t bufferRow = std::size_t{cover.Height()} - 1 - y;
    const std::uint8_t* bgr = picture.pixels + bufferRow * width * 3;
    const std::uint8_t* alpha = picture.alpha != nullptr ? picture.alpha + bufferRow * width : nullptr;
    const bool coverGrey = cover.ColorType() == 0 || cover.ColorType() == 4;
    const std::size_t firstPixel = bufferRow * width;
    const bool hasAlpha = out.colorType == 4 || out.colorType == 6;
    const bool grey = out.colorType == 0 || out.colorType == 4;
    if (out.bitDepth == 8) {
        for (std::uint32_t x = 0; x < width; ++x) {
            const std::uint8_t* p = bgr + std::size_t{x} * 3;
            // Grey output takes the blue byte; every pixel's three bytes are equal when the output
            // is grey.
            if (grey) {
                *row++ = p[0];
            } else {
                *row++ = p[2];
                *row++ = p[1];
                *row++ = p[0];
            }
            if (hasAlpha) {
                *row++ = alpha != nullptr ? alpha[x] : 255;
            }
        }
        return;
    }
    // 16 bits: Pick16.
    const std::vector<std::uint16_t>& samples = *picture.samples16;
    // The file's alpha samples are used only when there is one per pixel. Otherwise the alpha byte
    // is widened by 257, or is 255 when the picture has no alpha plane.
    const bool haveAlpha16 =
        picture.alpha16 != nullptr && picture.alpha16->size() == std::size_t{width} * cover.Height();
    const auto put = [&row](std::uint16_t v) {
        *row++ = static_cast<std::uint8_t>(v >> 8);
        *row++ = static_cast<std::uint8_t>(v);
    };
    for (std::uint32_t x = 0; x < width; ++x) {
        const std::uint8_t* p = bgr + std::size_t{x} * 3;
        const std::size_t pixel = firstPixel + x;
        const auto sample = [&](int channel) {
            // A grey cover's samples16 holds one sample per pixel, so every channel of an RGB
            // output reads that sample. Pick16 keeps it only where the buffer's byte for that
            // channel still matches.
            const std::uint16_t v = coverGrey ? samples[pixel] : samples[pixel * 3 + channel];
            return Pick16(v, p[channel]);
        };
        if (grey) {
            put(sample(0));
        } else {
            put(sample(2));
            put(sample(1));
            put(sample(0));
        }
        if (hasAlpha) {
            const std::uint8_t a = alpha != nullptr ? alpha[x] : 255;
            put(haveAlpha16 ? Pick16((*picture.alpha16)[pixel], a) : static_cast<std::uint16_t>(a * 257U));
        }
    }
}

CarrierError WriteChanged(const PngPicture& picture, const PngCover& cover, Emitter& emitter)
{
    const std::uint32_t width = cover.Width();
    const std::uint32_t height = cover.Height();
    const std::size_t pixels = std::size_t{width} * height;
    const Output out = ChooseOutput(picture, cover, pixels);

    PngDeflateSetting setting;
    std::vector<std::uint8_t> rowFilters;
    {
        // The deflate setting is searched for once per cover and cached in it. The lock makes
        // concurrent saves of the same cover share a single search, and the copies are taken while
        // the lock is held.
        std::lock_guard<std::mutex> lock(cover.settingLock);
        if (!cover.settingKnown) {
            std::vector<std::uint8_t> filters;
            const CarrierError found = FindPngDeflateSetting(cover, cover.setting, filters);
            if (found != CarrierError::None) {
                return found;
            }
            cover.rowFilters = std::move(filters);
            cover.settingKnown = true;
        }
        setting = cover.setting;
        rowFilters = cover.rowFilters;
    }
    // Following the cover's filters needs one filter type per row. An interlaced cover gives none,
    // so its rows fall back to the adaptive choice.
    if (setting.filters == PngDeflateSetting::Filters::AsCover && rowFilters.size() != height) {
        setting.filters = PngDeflateSetting::Filters::Adaptive;
    }

    // The output depth is 8 or 16, so the row length is whole and `bpp` is at least 1. Example:
    // RGBA at 16 bits is 64 bits per pixel, so `bpp` is 8 and a width of 100 gives 800 bytes.
    const std::size_t bits = std::size_t{PngChannels(out.colorType)} * out.bitDepth;
    const std::size_t rowBytes = std::size_t{width} * bits / 8;
    const std::size_t bpp = bits / 8;
    // Row y is built in rows[y & 1] and filtered against the other buffer, which holds the
    // unfiltered row above. At y = 0 the other buffer is zeroed, because PNG filters the first row
    // against zeros.
    std::vector<std::uint8_t> rows[2];
    std::vector<std::uint8_t> scratch;
    try {
        rows[0].assign(rowBytes, 0);
        rows[1].assign(rowBytes, 0);
        scratch.resize(rowBytes * 5);
    } catch (const std::bad_alloc&) {
        return CarrierError::OutOfMemory;
    }

    std::uint8_t header[13];
    // The width, height and method bytes are kept from the cover. Depth, colour type and
    // interlacing are set for the new file, and interlacing is always 0 because rows are written
    // in order. An unchanged header is copied together with its stored CRC.
    std::memcpy(header, cover.header.data.data(), 13);
    header[8] = out.bitDepth;
    header[9] = out.colorType;
    header[12] = 0; // interlacing is not written
    const bool headerSame = std::memcmp(header, cover.header.data.data(), 13) == 0;
    bool ok = Emit(&emitter, kSignature, 8) &&
              (headerSame ? EmitStored(emitter, cover.header) : EmitPngChunk(Emit, &emitter, "IHDR", header, 13));
    for (const PngChunk& chunk : cover.before) {
        ok = ok && EmitChanged(emitter, cover, chunk, out);
    }
    if (!ok) {
        return CarrierError::WriteFailed;
    }

    CPngIdatWriter idat(Emit, &emitter, ChunkBytes(cover));
    CarrierError error = idat.Start(setting);
    for (std::uint32_t y = 0; y < height && error == CarrierError::None; ++y) {
        std::uint8_t* row = rows[y & 1].data();
        const std::uint8_t* previous = rows[(y & 1) ^ 1].data();
        if (y == 0) {
            std::fill(rows[1].begin(), rows[1].end(), std::uint8_t{0});
        }
        BuildRow(picture, cover, out, y, row);
        int type = 0;
        // Every case leaves the filtered bytes at scratch + type x rowBytes, the same place
        // ChooseAdaptiveFilter leaves its choice, so Row reads them from one place. A recorded
        // type above 4 is written as type 0.
        switch (setting.filters) {
        case PngDeflateSetting::Filters::Adaptive:
            type = ChooseAdaptiveFilter(row, previous, rowBytes, bpp, scratch.data());
            break;
        case PngDeflateSetting::Filters::Fixed:
            type = setting.fixedFilter;
            FilterPngRow(type, row, previous, rowBytes, bpp, scratch.data() + type * rowBytes);
            break;
        case PngDeflateSetting::Filters::AsCover:
            type = rowFilters[y] <= 4 ? rowFilters[y] : 0;
            FilterPngRow(type, row, previous, rowBytes, bpp, scratch.data() + type * rowBytes);
            break;
        }
        error = idat.Row(static_cast<std::uint8_t>(type), scratch.data() + type * rowBytes, rowBytes);
    }
    if (error == CarrierError::None) {
        error = idat.Finish();
    }
    if (error != CarrierError::None) {
        return error;
    }
    // Chunks that followed the image data are written only after Finish has sent the last IDAT.
    for (const PngChunk& chunk : cover.after) {
        ok = ok && EmitChanged(emitter, cover, chunk, out);
    }
    ok = ok && EmitPngChunk(Emit, &emitter, "IEND", nullptr, 0);
    return ok ? CarrierError::None : CarrierError::WriteFailed;
}

} // namespace

CarrierError WritePngTwin(const PngPicture& picture, PngSink sink, void* context)
{
    // The picture must carry its cover, its pixels and a sink, and its sides must equal the
    // cover's IHDR sides.
    if (picture.cover == nullptr || picture.pixels == nullptr || sink == nullptr) {
        return CarrierError::WriteFailed;
    }
    const PngCover& cover = *picture.cover;
    if (picture.width <= 0 || picture.height <= 0 || static_cast<std::uint32_t>(picture.width) != cover.Width() ||
        static_cast<std::uint32_t>(picture.height) != cover.Height()) {
        return CarrierError::WriteFailed;
    }
    const std::size_t pixels = std::size_t{cover.Width()} * cover.Height();
    // Missing 16-bit sample vectors are hashed as empty vectors. A digest equal to the one taken
    // when the file was read means no sample changed, so the stored file is sent again byte for
    // byte; any change makes the image data be encoded anew.
    static const std::vector<std::uint16_t> kNone;
    const std::uint64_t digest =
        PngSampleDigest(picture.pixels, pixels * 3, picture.alpha, picture.alpha != nullptr ? pixels : 0,
                        picture.samples16 != nullptr ? *picture.samples16 : kNone,
                        picture.alpha16 != nullptr ? *picture.alpha16 : kNone);
    Emitter emitter{sink, context};
    if (digest == cover.sampleDigest) {
        return WriteStored(cover, emitter);
    }
    return WriteChanged(picture, cover, emitter);
}

} // namespace quillmere
