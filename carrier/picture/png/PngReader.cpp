// PNG reading through libspng: the library parses chunks, checks CRCs and
// Adler-32, inflates and deinterlaces; this file sets its limits, judges the
// picture's size, and turns each decoded row into carrier buffer rows.
//
// Choices where the format leaves room:
// - Every CRC is checked, ancillary chunks' included: a damaged file is
//   refused rather than loaded without the chunk.
// - The file is read to IEND; a file cut anywhere before IEND's end is
//   Truncated. Bytes after IEND are not looked at.
// - An ancillary chunk with values the format does not allow is refused if
//   the library refuses it, else ignored (gAMA of zero).
// - Before anything is allocated: the sides and the pixel count against
//   PngLimits, and the file's length against the least a deflate stream
//   needs for the declared pixels (it expands at most 1032-fold), so a few
//   bytes cannot make the reader reserve a huge buffer.
// - Rows are decoded one at a time into a small scratch row: 8-bit RGB as is,
//   other depths up to 8 bits as RGB or RGBA 8, 16-bit ones as RGBA 16 and
//   then reduced, so tRNS is matched against the full 16-bit value.
#include "carrier/picture/png/PngReader.h"

#include "carrier/picture/png/PngConvert.h"
#include "carrier/picture/png/SpngContext.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <utility>

namespace quillmere {

namespace {

// The best deflate can do: a 258-byte match in two bits.
constexpr std::uint64_t kDeflateMaxRatio = 1032;

// The file as a stream rather than a buffer: the library takes a file that
// ends inside IEND's CRC as complete, and only a stream shows that it asked
// for bytes past the end.
struct MemorySource
{
    const std::uint8_t* data;
    std::size_t size;
    std::size_t offset;
    bool pastEnd;
};

int ReadFromMemory(spng_ctx* /*ctx*/, void* user, void* out, std::size_t length)
{
    auto* source = static_cast<MemorySource*>(user);
    if (source->size - source->offset < length) {
        source->pastEnd = true;
        return SPNG_IO_EOF;
    }
    std::memcpy(out, source->data + source->offset, length);
    source->offset += length;
    return 0;
}

// A regular file read in pieces of kFilePieceBytes: the library asks for a
// few bytes at a time (chunk headers, CRCs), and the file is never held whole.
constexpr std::size_t kFilePieceBytes = std::size_t{64} << 10;

struct FileSource
{
    CInputFile* file;
    std::uint64_t size;
    std::uint64_t offset; // of the next byte the library gets
    std::unique_ptr<std::uint8_t[]> piece;
    std::uint64_t pieceOffset; // file offset of piece[0]
    std::size_t pieceLength;
    bool pastEnd;
    CarrierError readError;
};

int ReadFromFile(spng_ctx* /*ctx*/, void* user, void* out, std::size_t length)
{
    auto* source = static_cast<FileSource*>(user);
    if (source->size - source->offset < length) {
        source->pastEnd = true;
        return SPNG_IO_EOF;
    }
    auto* to = static_cast<std::uint8_t*>(out);
    while (length > 0) {
        const std::uint64_t inPiece = source->offset - source->pieceOffset;
        if (source->offset >= source->pieceOffset && inPiece < source->pieceLength) {
            const std::size_t take = std::min(length, source->pieceLength - static_cast<std::size_t>(inPiece));
            std::memcpy(to, source->piece.get() + inPiece, take);
            to += take;
            length -= take;
            source->offset += take;
            continue;
        }
        // A request larger than a piece goes straight into the library's buffer.
        if (length >= kFilePieceBytes) {
            source->readError = source->file->ReadAt(source->offset, to, length);
            if (source->readError != CarrierError::None) {
                return SPNG_IO_ERROR;
            }
            source->offset += length;
            return 0;
        }
        const std::size_t next =
            static_cast<std::size_t>(std::min<std::uint64_t>(kFilePieceBytes, source->size - source->offset));
        source->readError = source->file->ReadAt(source->offset, source->piece.get(), next);
        if (source->readError != CarrierError::None) {
            source->pieceLength = 0;
            return SPNG_IO_ERROR;
        }
        source->pieceOffset = source->offset;
        source->pieceLength = next;
    }
    return 0;
}

const std::uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

// The signature first: the library reads the header with it and would call
// any short file truncated, whatever it holds. `head` holds the file's first
// min(size, 8) bytes.
CarrierError CheckSignature(const std::uint8_t* head, std::uint64_t size)
{
    const std::size_t compared = size < 8 ? static_cast<std::size_t>(size) : 8;
    if (head == nullptr || size == 0 || std::memcmp(head, kSignature, compared) != 0) {
        return CarrierError::NotPng;
    }
    return size < 8 ? CarrierError::Truncated : CarrierError::None;
}

CarrierError FromSpng(int error)
{
    switch (error) {
    case SPNG_OK:
        return CarrierError::None;
    case SPNG_ESIGNATURE:
        return CarrierError::NotPng;
    case SPNG_IO_EOF:
    case SPNG_EOF:
    case SPNG_EIDAT_TOO_SHORT:
        return CarrierError::Truncated;
    case SPNG_EWIDTH:
    case SPNG_EHEIGHT:
    case SPNG_EBIT_DEPTH:
    case SPNG_ECOLOR_TYPE:
    case SPNG_ECOMPRESSION_METHOD:
    case SPNG_EFILTER_METHOD:
    case SPNG_EINTERLACE_METHOD:
    case SPNG_EIHDR_SIZE:
    case SPNG_ENOIHDR:
        return CarrierError::PngBadHeader;
    case SPNG_EUSER_WIDTH:
    case SPNG_EUSER_HEIGHT:
    case SPNG_EOVERFLOW:
        return CarrierError::TooLarge;
    case SPNG_ECHUNK_CRC:
        return CarrierError::PngChecksum;
    case SPNG_EMEM:
        return CarrierError::OutOfMemory;
    case SPNG_ECHUNK_LIMITS:
        return CarrierError::PngMetadataTooLarge;
    default:
        return CarrierError::PngDamaged;
    }
}

unsigned SamplesPerPixel(std::uint8_t colorType)
{
    switch (colorType) {
    case SPNG_COLOR_TYPE_TRUECOLOR:
        return 3;
    case SPNG_COLOR_TYPE_GRAYSCALE_ALPHA:
        return 2;
    case SPNG_COLOR_TYPE_TRUECOLOR_ALPHA:
        return 4;
    default:
        return 1;
    }
}

CarrierError CheckSize(const spng_ihdr& ihdr, std::uint64_t fileSize, const PngLimits& limits)
{
    if (ihdr.width < limits.minSide || ihdr.height < limits.minSide) {
        return CarrierError::TooSmall;
    }
    // Both sides are below 2^31 (the library's own limit): no overflow.
    const std::uint64_t pixels = std::uint64_t{ihdr.width} * ihdr.height;
    if (pixels > limits.maxPixels) {
        return CarrierError::TooLarge;
    }
    // At most 2^28 pixels of at most 64 bits here.
    const std::uint64_t pixelBytes = (pixels * SamplesPerPixel(ihdr.color_type) * ihdr.bit_depth + 7) / 8;
    if (fileSize < (pixelBytes + kDeflateMaxRatio - 1) / kDeflateMaxRatio) {
        return CarrierError::Truncated;
    }
    return CarrierError::None;
}

CarrierError ReadMetadata(spng_ctx* ctx, PngMetadata& metadata)
{
    // SPNG_ECHUNKAVAIL: the file has no such chunk.
    std::uint8_t intent = 0;
    int error = spng_get_srgb(ctx, &intent);
    if (error == SPNG_OK) {
        metadata.srgbIntent = intent;
    } else if (error != SPNG_ECHUNKAVAIL) {
        return FromSpng(error);
    }
    std::uint32_t gamma = 0;
    error = spng_get_gama_int(ctx, &gamma);
    if (error == SPNG_OK) {
        if (gamma != 0) { // zero means nothing, and could not be written back
            metadata.gamma = gamma;
        }
    } else if (error != SPNG_ECHUNKAVAIL) {
        return FromSpng(error);
    }
    spng_chrm_int chrm{};
    error = spng_get_chrm_int(ctx, &chrm);
    if (error == SPNG_OK) {
        metadata.chromaticities =
            PngMetadata::Chromaticities{chrm.white_point_x, chrm.white_point_y, chrm.red_x,  chrm.red_y,
                                        chrm.green_x,       chrm.green_y,       chrm.blue_x, chrm.blue_y};
    } else if (error != SPNG_ECHUNKAVAIL) {
        return FromSpng(error);
    }
    spng_iccp iccp{};
    error = spng_get_iccp(ctx, &iccp);
    if (error == SPNG_OK) {
        PngMetadata::IccProfile profile;
        profile.name = iccp.profile_name; // the library ends it with a zero byte
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(iccp.profile);
        profile.profile.assign(bytes, bytes + iccp.profile_len);
        metadata.iccProfile = std::move(profile);
    } else if (error != SPNG_ECHUNKAVAIL) {
        return FromSpng(error);
    }
    spng_phys phys{};
    error = spng_get_phys(ctx, &phys);
    if (error == SPNG_OK) {
        metadata.physical = PngMetadata::Physical{phys.ppu_x, phys.ppu_y, phys.unit_specifier};
    } else if (error != SPNG_ECHUNKAVAIL) {
        return FromSpng(error);
    }
    return CarrierError::None;
}

// Where a 16-bit file's own samples go (PngImage::samples16 and alpha16): null for other depths.
struct Samples16Out
{
    std::uint16_t* colour = nullptr;
    std::size_t channels = 0; // 1 for grey files, 3 otherwise
    std::uint16_t* alpha = nullptr;
};

// Keeps a decoded 16-bit RGBA row's samples as the file has them, in the buffer's order.
void KeepSamples16(const std::uint16_t* rgba, PngRowSpan span, std::size_t row, std::uint32_t width,
                   const Samples16Out& out)
{
    std::uint16_t* colour = out.colour + row * width * out.channels;
    std::uint16_t* alpha = out.alpha != nullptr ? out.alpha + row * width : nullptr;
    for (std::uint32_t i = 0, x = span.first; i < span.count; ++i, x += span.step) {
        const std::uint16_t* in = rgba + std::size_t{x} * 4;
        if (out.channels == 1) {
            colour[x] = in[0];
        } else {
            colour[std::size_t{x} * 3] = in[2];
            colour[std::size_t{x} * 3 + 1] = in[1];
            colour[std::size_t{x} * 3 + 2] = in[0];
        }
        if (alpha != nullptr) {
            alpha[x] = in[3];
        }
    }
}

// Decodes every row into `pixels` (and `alpha`, and a 16-bit file's own samples), bottom row first.
CarrierError DecodeRows(spng_ctx* ctx, const spng_ihdr& ihdr, int format, std::uint8_t* pixels, std::uint8_t* alpha,
                        const Samples16Out& samples16)
{
    const std::size_t rowPixelBytes = format == SPNG_FMT_RGBA16 ? 8 : (format == SPNG_FMT_RGBA8 ? 4 : 3);
    const std::size_t scratchBytes = std::size_t{ihdr.width} * rowPixelBytes;
    // 16-bit samples must be aligned for the conversion's uint16_t reads.
    std::unique_ptr<std::uint16_t[]> scratch(new (std::nothrow) std::uint16_t[(scratchBytes + 1) / 2]);
    if (!scratch) {
        return CarrierError::OutOfMemory;
    }
    auto* scratchBytesPtr = reinterpret_cast<std::uint8_t*>(scratch.get());
    const std::size_t outRow = std::size_t{ihdr.width} * 3;
    const bool interlaced = ihdr.interlace_method != SPNG_INTERLACE_NONE;
    // The library reports the end on the last row, or (for some tiny
    // interlaced pictures) only when asked for the row after it. Every pixel
    // lies in exactly one decoded row (one pass); the count makes sure none
    // is left unwritten.
    std::uint64_t written = 0;
    for (;;) {
        spng_row_info info{};
        int error = spng_get_row_info(ctx, &info);
        if (error == SPNG_EOI) {
            break;
        }
        if (error != SPNG_OK) {
            return FromSpng(error);
        }
        error = spng_decode_row(ctx, scratchBytesPtr, scratchBytes);
        if (error != SPNG_OK && error != SPNG_EOI) {
            return FromSpng(error);
        }
        if (info.row_num >= ihdr.height) {
            return CarrierError::PngDamaged; // the library promises otherwise
        }
        const PngRowSpan span = interlaced ? Adam7RowSpan(info.pass, ihdr.width) : PngRowSpan{0, 1, ihdr.width};
        written += span.count;
        const std::size_t row = ihdr.height - 1 - info.row_num;
        std::uint8_t* bgr = pixels + row * outRow;
        std::uint8_t* a = alpha != nullptr ? alpha + row * ihdr.width : nullptr;
        switch (format) {
        case SPNG_FMT_RGB8:
            PngRgb8ToBgr(scratchBytesPtr, span, bgr);
            break;
        case SPNG_FMT_RGBA8:
            PngRgba8ToBgr(scratchBytesPtr, span, bgr, a);
            break;
        default:
            PngRgba16ToBgr(scratch.get(), span, bgr, a);
            if (samples16.colour != nullptr) {
                KeepSamples16(scratch.get(), span, row, ihdr.width, samples16);
            }
            break;
        }
        if (error == SPNG_EOI) {
            break;
        }
    }
    if (written != std::uint64_t{ihdr.width} * ihdr.height) {
        return CarrierError::Truncated;
    }
    // The chunks after the image data, up to IEND: a damaged or missing end is refused too.
    return FromSpng(spng_decode_chunks(ctx));
}

// Decodes the file the library reads through `read` from `source`; `pastEnd`
// tells whether it asked for bytes past the file's end.
CarrierError Decode(spng_rw_fn* read, void* source, const bool& pastEnd, std::uint64_t fileSize, PngImage& image,
                    const PngLimits& limits)
{
    SpngContext ctx(spng_ctx_new(0));
    if (!ctx) {
        return CarrierError::OutOfMemory;
    }
    // Limits may be tightened, never widened past the carrier's.
    PngLimits effective = limits;
    if (effective.minSide == 0) {
        effective.minSide = 1;
    }
    if (effective.maxPixels > MAX_PICTURE_PIXELS) {
        effective.maxPixels = MAX_PICTURE_PIXELS;
    }
    if (effective.maxMetadataBytes > PNG_MAX_METADATA_BYTES) {
        effective.maxMetadataBytes = PNG_MAX_METADATA_BYTES;
    }
    // The library's side limit: what the pixel limit allows at the minimum side.
    std::uint64_t maxSide = effective.maxPixels / effective.minSide;
    if (maxSide > 0x7FFFFFFFU) {
        maxSide = 0x7FFFFFFFU;
    }
    if (spng_set_crc_action(ctx.get(), SPNG_CRC_ERROR, SPNG_CRC_ERROR) != SPNG_OK ||
        spng_set_image_limits(ctx.get(), static_cast<std::uint32_t>(maxSide), static_cast<std::uint32_t>(maxSide)) !=
            SPNG_OK ||
        spng_set_chunk_limits(ctx.get(), effective.maxMetadataBytes, effective.maxMetadataBytes) != SPNG_OK ||
        spng_set_png_stream(ctx.get(), read, source) != SPNG_OK) {
        return CarrierError::OutOfMemory;
    }
    spng_ihdr ihdr{};
    CarrierError result = FromSpng(spng_get_ihdr(ctx.get(), &ihdr));
    if (result != CarrierError::None) {
        return result;
    }
    result = CheckSize(ihdr, fileSize, effective);
    if (result != CarrierError::None) {
        return result;
    }
    // The chunks before the image data are read here; tRNS among them.
    spng_trns trns{};
    const int trnsError = spng_get_trns(ctx.get(), &trns);
    if (trnsError != SPNG_OK && trnsError != SPNG_ECHUNKAVAIL) {
        return FromSpng(trnsError);
    }
    const bool hasAlpha = trnsError == SPNG_OK || ihdr.color_type == SPNG_COLOR_TYPE_GRAYSCALE_ALPHA ||
                          ihdr.color_type == SPNG_COLOR_TYPE_TRUECOLOR_ALPHA;
    const int format = ihdr.bit_depth == 16 ? SPNG_FMT_RGBA16 : (hasAlpha ? SPNG_FMT_RGBA8 : SPNG_FMT_RGB8);
    result = FromSpng(spng_decode_image(ctx.get(), nullptr, 0, format, SPNG_DECODE_TRNS | SPNG_DECODE_PROGRESSIVE));
    if (result != CarrierError::None) {
        return result;
    }

    // CheckSize keeps this within 3 x 2^28.
    const std::uint64_t pixelCount = std::uint64_t{ihdr.width} * ihdr.height;
    std::unique_ptr<std::uint8_t[]> pixels(new (std::nothrow) std::uint8_t[pixelCount * 3]);
    std::unique_ptr<std::uint8_t[]> alpha;
    if (hasAlpha) {
        alpha.reset(new (std::nothrow) std::uint8_t[pixelCount]);
    }
    if (!pixels || (hasAlpha && !alpha)) {
        return CarrierError::OutOfMemory;
    }
    std::vector<std::uint16_t> samples16;
    std::vector<std::uint16_t> alpha16;
    Samples16Out samples16Out;
    if (ihdr.bit_depth == 16) {
        const bool grey =
            ihdr.color_type == SPNG_COLOR_TYPE_GRAYSCALE || ihdr.color_type == SPNG_COLOR_TYPE_GRAYSCALE_ALPHA;
        const bool alphaChannel =
            ihdr.color_type == SPNG_COLOR_TYPE_GRAYSCALE_ALPHA || ihdr.color_type == SPNG_COLOR_TYPE_TRUECOLOR_ALPHA;
        try {
            samples16.resize(pixelCount * (grey ? 1 : 3));
            alpha16.resize(alphaChannel ? pixelCount : 0);
        } catch (const std::bad_alloc&) {
            return CarrierError::OutOfMemory;
        }
        samples16Out = Samples16Out{samples16.data(), grey ? std::size_t{1} : std::size_t{3},
                                    alphaChannel ? alpha16.data() : nullptr};
    }
    result = DecodeRows(ctx.get(), ihdr, format, pixels.get(), alpha.get(), samples16Out);
    if (result == CarrierError::None && pastEnd) {
        result = CarrierError::Truncated;
    }
    if (result != CarrierError::None) {
        return result;
    }
    PngMetadata metadata;
    result = ReadMetadata(ctx.get(), metadata);
    if (result != CarrierError::None) {
        return result;
    }

    image.width = static_cast<std::int32_t>(ihdr.width);
    image.height = static_cast<std::int32_t>(ihdr.height);
    image.fileBitDepth = ihdr.bit_depth;
    image.fileColorType = static_cast<PngColorType>(ihdr.color_type);
    image.fileInterlaced = ihdr.interlace_method != SPNG_INTERLACE_NONE;
    image.pixelSize = static_cast<std::uint32_t>(pixelCount * 3);
    image.pixels = std::move(pixels);
    image.alpha = std::move(alpha);
    image.metadata = std::move(metadata);
    image.samples16 = std::move(samples16);
    image.alpha16 = std::move(alpha16);
    return CarrierError::None;
}

// Keeps the file's chunks and image data (read by `readCover`) for a save
// that gives the same file back. A file whose layout cannot be kept is still
// read; it is then saved as a new file.
template <typename ReadCoverFn> void KeepCover(PngImage& image, ReadCoverFn readCover)
{
    std::shared_ptr<PngCover> cover(new (std::nothrow) PngCover);
    if (!cover || !readCover(*cover)) {
        return;
    }
    const std::size_t pixels = static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height);
    cover->sampleDigest = PngSampleDigest(image.pixels.get(), image.pixelSize, image.alpha.get(),
                                          image.alpha ? pixels : 0, image.samples16, image.alpha16);
    image.cover = std::move(cover);
}

std::size_t KeptBytesLimit(const PngLimits& limits)
{
    return std::min(limits.maxMetadataBytes, PNG_MAX_METADATA_BYTES);
}

} // namespace

CarrierError ReadPng(const std::uint8_t* data, std::size_t size, PngImage& image, const PngLimits& limits)
{
    const CarrierError signature = CheckSignature(data, size);
    if (signature != CarrierError::None) {
        return signature;
    }
    MemorySource source{data, size, 0, false};
    const CarrierError decoded = Decode(ReadFromMemory, &source, source.pastEnd, size, image, limits);
    if (decoded == CarrierError::None) {
        KeepCover(image, [&](PngCover& cover) { return ReadPngCover(data, size, KeptBytesLimit(limits), cover); });
    }
    return decoded;
}

CarrierError ReadPngFile(CInputFile& file, PngImage& image, const PngLimits& limits)
{
    if (!file.IsOpen() || !file.IsRegular()) {
        return CarrierError::NotRegularFile;
    }
    const std::uint64_t size = file.Size();
    std::uint8_t head[8] = {};
    const std::size_t headSize = size < 8 ? static_cast<std::size_t>(size) : 8;
    const CarrierError headRead = file.ReadAt(0, head, headSize);
    if (headRead != CarrierError::None) {
        return headRead;
    }
    const CarrierError signature = CheckSignature(head, size);
    if (signature != CarrierError::None) {
        return signature;
    }
    FileSource source{
        &file, size, 0,     std::unique_ptr<std::uint8_t[]>(new (std::nothrow) std::uint8_t[kFilePieceBytes]),
        0,     0,    false, CarrierError::None};
    if (!source.piece) {
        return CarrierError::OutOfMemory;
    }
    const CarrierError decoded = Decode(ReadFromFile, &source, source.pastEnd, size, image, limits);
    // The library reports a failed read as its own error; the file's is the one to tell.
    if (source.readError != CarrierError::None) {
        return source.readError;
    }
    if (decoded == CarrierError::None) {
        KeepCover(image, [&](PngCover& cover) { return ReadPngCoverFile(file, KeptBytesLimit(limits), cover); });
    }
    return decoded;
}

} // namespace quillmere
