// PNG writing through libspng, row by row from the carrier buffer (bottom row
// first) into top-down RGB or RGBA rows, so the only extra memory is one row
// and the library's own buffers.
#include "carrier/picture/png/PngWriter.h"

#include "carrier/picture/png/PngConvert.h"
#include "carrier/picture/png/PngTwinWriter.h"
#include "carrier/picture/png/SpngContext.h"

#include <memory>
#include <new>
#include <utility>

namespace quillmere {

namespace {

struct SinkTarget
{
    PngSink sink;
    void* context;
    bool failed = false;
};

int WriteToSink(spng_ctx* /*ctx*/, void* user, void* data, std::size_t length)
{
    auto* target = static_cast<SinkTarget*>(user);
    if (!target->sink(target->context, static_cast<const std::uint8_t*>(data), length)) {
        target->failed = true;
        return SPNG_IO_ERROR;
    }
    return 0;
}

CarrierError FromSpng(int error, const SinkTarget& target)
{
    if (error == SPNG_OK) {
        return CarrierError::None;
    }
    if (error == SPNG_EMEM && !target.failed) {
        return CarrierError::OutOfMemory;
    }
    return CarrierError::WriteFailed;
}

// Stores the chunks to write. One whose values the format does not allow
// (which no file the reader took can give) is left out rather than failing
// the save; only running out of memory is an error.
int SetMetadata(spng_ctx* ctx, const PngMetadata& metadata)
{
    int results[5] = {SPNG_OK, SPNG_OK, SPNG_OK, SPNG_OK, SPNG_OK};
    if (metadata.srgbIntent) {
        results[0] = spng_set_srgb(ctx, *metadata.srgbIntent);
    }
    if (metadata.gamma) {
        results[1] = spng_set_gama_int(ctx, *metadata.gamma);
    }
    if (metadata.chromaticities) {
        const PngMetadata::Chromaticities& c = *metadata.chromaticities;
        spng_chrm_int chrm{c.whiteX, c.whiteY, c.redX, c.redY, c.greenX, c.greenY, c.blueX, c.blueY};
        results[2] = spng_set_chrm_int(ctx, &chrm);
    }
    if (metadata.iccProfile && metadata.iccProfile->name.size() < sizeof(spng_iccp::profile_name)) {
        const PngMetadata::IccProfile& icc = *metadata.iccProfile;
        spng_iccp iccp{};
        icc.name.copy(iccp.profile_name, icc.name.size());
        iccp.profile_len = icc.profile.size();
        // The library only reads the profile, and `metadata` outlives the encoding.
        iccp.profile = reinterpret_cast<char*>(const_cast<std::uint8_t*>(icc.profile.data()));
        results[3] = spng_set_iccp(ctx, &iccp);
    }
    if (metadata.physical) {
        spng_phys phys{metadata.physical->pixelsPerUnitX, metadata.physical->pixelsPerUnitY, metadata.physical->unit};
        results[4] = spng_set_phys(ctx, &phys);
    }
    for (const int result : results) {
        if (result == SPNG_EMEM) {
            return result;
        }
    }
    return SPNG_OK;
}

struct VectorTarget
{
    std::vector<std::uint8_t> bytes;
    bool outOfMemory = false;
};

bool AppendToVector(void* context, const std::uint8_t* data, std::size_t size)
{
    auto* target = static_cast<VectorTarget*>(context);
    try {
        target->bytes.insert(target->bytes.end(), data, data + size);
    } catch (const std::bad_alloc&) {
        target->outOfMemory = true;
        return false;
    }
    return true;
}

bool WriteToFile(void* context, const std::uint8_t* data, std::size_t size)
{
    return std::fwrite(data, 1, size, static_cast<std::FILE*>(context)) == size;
}

} // namespace

PngPicture PngPictureOf(const PngImage& image)
{
    PngPicture picture{image.width, image.height, image.pixels.get(), image.alpha.get(), &image.metadata};
    picture.cover = image.cover.get();
    picture.samples16 = &image.samples16;
    picture.alpha16 = &image.alpha16;
    return picture;
}

CarrierError WritePng(const PngPicture& picture, PngSink sink, void* context, const PngCompression& compression)
{
    if (picture.width <= 0 || picture.height <= 0 || picture.pixels == nullptr || sink == nullptr) {
        return CarrierError::WriteFailed;
    }
    if (picture.cover != nullptr) {
        return WritePngTwin(picture, sink, context);
    }
    const auto width = static_cast<std::uint32_t>(picture.width);
    const auto height = static_cast<std::uint32_t>(picture.height);
    const bool hasAlpha = picture.alpha != nullptr;
    const std::size_t rowBytes = std::size_t{width} * (hasAlpha ? 4 : 3);
    std::unique_ptr<std::uint8_t[]> row(new (std::nothrow) std::uint8_t[rowBytes]);
    SpngContext ctx(spng_ctx_new(SPNG_CTX_ENCODER));
    if (!row || !ctx) {
        return CarrierError::OutOfMemory;
    }
    SinkTarget target{sink, context};
    spng_ihdr ihdr{};
    ihdr.width = width;
    ihdr.height = height;
    ihdr.bit_depth = 8;
    ihdr.color_type = hasAlpha ? SPNG_COLOR_TYPE_TRUECOLOR_ALPHA : SPNG_COLOR_TYPE_TRUECOLOR;
    ihdr.interlace_method = SPNG_INTERLACE_NONE;
    int error = spng_set_png_stream(ctx.get(), WriteToSink, &target);
    if (error == SPNG_OK) {
        error = spng_set_ihdr(ctx.get(), &ihdr);
    }
    if (error == SPNG_OK) {
        error = spng_set_option(ctx.get(), SPNG_IMG_COMPRESSION_LEVEL, compression.level);
    }
    if (error == SPNG_OK) {
        error = spng_set_option(ctx.get(), SPNG_IMG_COMPRESSION_STRATEGY, compression.strategy);
    }
    if (error == SPNG_OK) {
        error = spng_set_option(ctx.get(), SPNG_FILTER_CHOICE, compression.filters);
    }
    if (error == SPNG_OK && picture.metadata != nullptr) {
        error = SetMetadata(ctx.get(), *picture.metadata);
    }
    if (error == SPNG_OK) {
        error = spng_encode_image(ctx.get(), nullptr, 0, SPNG_FMT_PNG, SPNG_ENCODE_PROGRESSIVE | SPNG_ENCODE_FINALIZE);
    }
    const std::size_t bufferRow = std::size_t{width} * 3;
    for (std::uint32_t y = 0; y < height && error == SPNG_OK; ++y) {
        const std::size_t source = height - 1 - y;
        if (hasAlpha) {
            BgrToPngRgba8(picture.pixels + source * bufferRow, picture.alpha + source * width, width, row.get());
        } else {
            BgrToPngRgb8(picture.pixels + source * bufferRow, width, row.get());
        }
        error = spng_encode_row(ctx.get(), row.get(), rowBytes);
        if (error == SPNG_EOI && y + 1 == height) {
            error = SPNG_OK; // the last row; the file is finalised
        }
    }
    return FromSpng(error, target);
}

CarrierError WritePngFile(std::FILE* file, const PngPicture& picture, const PngCompression& compression)
{
    if (file == nullptr) {
        return CarrierError::WriteFailed;
    }
    return WritePng(picture, WriteToFile, file, compression);
}

CarrierError EncodePng(const PngPicture& picture, std::vector<std::uint8_t>& out, const PngCompression& compression)
{
    VectorTarget target;
    const CarrierError error = WritePng(picture, AppendToVector, &target, compression);
    if (error == CarrierError::None) {
        out = std::move(target.bytes);
    }
    return target.outOfMemory ? CarrierError::OutOfMemory : error;
}

} // namespace quillmere
