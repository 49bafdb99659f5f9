// The PNG reader on any bytes; whatever it accepts is written back and read
// again, and must come back the same: buffer, alpha plane and colour chunks.
//
// Input: one flag byte, then the file. Flag bit 0: put right every chunk's
// CRC first, so that mutations reach the parsing behind the checksums. Bit 1:
// take pictures of any size, not only 16 x 16 and up. Pictures are capped at
// 2^22 pixels to keep each run short; the size rules have tests of their own.

#include "carrier/picture/png/PngReader.h"
#include "carrier/picture/png/PngWriter.h"
#include "fuzz/FuzzSupport.h"

#include <zlib.h>

#include <algorithm>
#include <vector>

using namespace quillmere;
using quillmere::fuzz::Check;

namespace {

std::uint32_t Be32(const std::uint8_t* p)
{
    return (static_cast<std::uint32_t>(p[0]) << 24) | (static_cast<std::uint32_t>(p[1]) << 16) |
           (static_cast<std::uint32_t>(p[2]) << 8) | p[3];
}

void RepairCrcs(std::vector<std::uint8_t>& png)
{
    std::size_t offset = 8;
    while (offset <= png.size() && png.size() - offset >= 12) {
        const std::size_t length = Be32(png.data() + offset);
        if (png.size() - offset - 12 < length) {
            return;
        }
        const uLong crc = crc32(0L, png.data() + offset + 4, static_cast<uInt>(length + 4));
        std::uint8_t* at = png.data() + offset + 8 + length;
        for (int i = 0; i < 4; ++i) {
            at[i] = static_cast<std::uint8_t>(crc >> (24 - 8 * i));
        }
        offset += 12 + length;
    }
}

bool SameMetadata(const PngMetadata& a, const PngMetadata& b)
{
    const auto sameChrm = [](const PngMetadata::Chromaticities& x, const PngMetadata::Chromaticities& y) {
        return x.whiteX == y.whiteX && x.whiteY == y.whiteY && x.redX == y.redX && x.redY == y.redY &&
               x.greenX == y.greenX && x.greenY == y.greenY && x.blueX == y.blueX && x.blueY == y.blueY;
    };
    if (a.srgbIntent != b.srgbIntent || a.gamma != b.gamma ||
        a.chromaticities.has_value() != b.chromaticities.has_value() ||
        a.iccProfile.has_value() != b.iccProfile.has_value() || a.physical.has_value() != b.physical.has_value()) {
        return false;
    }
    if (a.chromaticities && !sameChrm(*a.chromaticities, *b.chromaticities)) {
        return false;
    }
    if (a.iccProfile && (a.iccProfile->name != b.iccProfile->name || a.iccProfile->profile != b.iccProfile->profile)) {
        return false;
    }
    return !a.physical ||
           (a.physical->pixelsPerUnitX == b.physical->pixelsPerUnitX &&
            a.physical->pixelsPerUnitY == b.physical->pixelsPerUnitY && a.physical->unit == b.physical->unit);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0) {
        return 0;
    }
    const std::uint8_t flags = data[0];
    std::vector<std::uint8_t> png(data + 1, data + size);
    if ((flags & 1) != 0) {
        RepairCrcs(png);
    }
    PngLimits limits;
    limits.maxPixels = std::uint64_t{1} << 22;
    if ((flags & 2) != 0) {
        limits.minSide = 1;
    }

    PngImage image;
    const CarrierError error = ReadPng(png.data(), png.size(), image, limits);
    if (error != CarrierError::None) {
        Check(image.pixels == nullptr && image.width == 0, "a refused file changed the image");
        return 0;
    }
    const auto width = static_cast<std::uint64_t>(image.width);
    const auto height = static_cast<std::uint64_t>(image.height);
    Check(width >= limits.minSide && height >= limits.minSide, "a picture below the minimum was accepted");
    Check(width * height <= limits.maxPixels, "a picture above the maximum was accepted");
    Check(image.pixels != nullptr && image.pixelSize == width * height * 3, "buffer size is not width x height x 3");
    const bool alphaChannel =
        image.fileColorType == PngColorType::GrayAlpha || image.fileColorType == PngColorType::Rgba;
    Check(!alphaChannel || image.alpha != nullptr, "an alpha channel was lost");

    std::vector<std::uint8_t> written;
    Check(EncodePng(PngPictureOf(image), written) == CarrierError::None, "an accepted picture cannot be written");
    PngImage again;
    Check(ReadPng(written.data(), written.size(), again, limits) == CarrierError::None,
          "a written picture cannot be read back");
    Check(again.width == image.width && again.height == image.height, "size changed on the way back");
    // A kept file is written back as it was; one whose layout was not kept becomes 8-bit, non-interlaced.
    Check(image.cover != nullptr || (again.fileBitDepth == 8 && !again.fileInterlaced),
          "written picture is not 8-bit non-interlaced");
    Check(std::equal(image.pixels.get(), image.pixels.get() + image.pixelSize, again.pixels.get()),
          "pixels changed on the way back");
    Check((again.alpha != nullptr) == (image.alpha != nullptr), "alpha plane appeared or vanished");
    if (image.alpha) {
        Check(std::equal(image.alpha.get(), image.alpha.get() + width * height, again.alpha.get()),
              "alpha changed on the way back");
    }
    Check(SameMetadata(image.metadata, again.metadata), "colour chunks changed on the way back");

    // Changed pixels are written as the loaded file's twin and read back exactly.
    std::vector<std::uint8_t> changed(image.pixels.get(), image.pixels.get() + image.pixelSize);
    changed[0] = static_cast<std::uint8_t>(changed[0] ^ 1);
    PngPicture picture = PngPictureOf(image);
    picture.pixels = changed.data();
    Check(EncodePng(picture, written) == CarrierError::None, "changed pixels cannot be written");
    PngImage twin;
    Check(ReadPng(written.data(), written.size(), twin, limits) == CarrierError::None,
          "written changed pixels cannot be read back");
    Check(std::equal(changed.begin(), changed.end(), twin.pixels.get()), "changed pixels differ on the way back");
    Check((twin.alpha != nullptr) == (image.alpha != nullptr), "alpha plane appeared or vanished after a change");
    if (image.alpha) {
        Check(std::equal(image.alpha.get(), image.alpha.get() + width * height, twin.alpha.get()),
              "alpha changed with the pixels");
    }
    return 0;
}
