// The JPEG reader on any bytes; whatever it accepts is decoded to pixels,
// written back from its coefficients and read again, and must come back with
// the same coefficients and the same kept markers.
//
// Input: one flag byte, then the file. Flag bit 0: take pictures of any size,
// not only 16 x 16 and up; bit 1: remove the location when writing. Pictures
// are capped at 2^20 pixels and 64 scans to keep each run short; the limits
// have tests of their own.

#include "carrier/picture/jpeg/JpegReader.h"
#include "carrier/picture/jpeg/JpegWriter.h"
#include "fuzz/FuzzSupport.h"

#include <vector>

using namespace quillmere;
using quillmere::fuzz::Check;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0) {
        return 0;
    }
    const std::uint8_t flags = data[0];
    const std::vector<std::uint8_t> file(data + 1, data + size);
    JpegLimits limits;
    limits.maxPixels = std::uint64_t{1} << 20;
    limits.maxScans = 64;
    if ((flags & 1) != 0) {
        limits.minSide = 1;
    }

    JpegPicture picture;
    if (ReadJpeg(file.data(), file.size(), picture, limits) != CarrierError::None) {
        Check(picture.components.empty() && picture.width == 0, "a refused file changed the picture");
        return 0;
    }
    Check(picture.width >= limits.minSide && picture.height >= limits.minSide, "a picture below the minimum");
    Check(std::uint64_t{picture.width} * picture.height <= limits.maxPixels, "a picture above the maximum");
    Check(picture.scans.size() <= limits.maxScans, "more scans than the limit");
    for (const JpegComponent& component : picture.components) {
        Check(component.rows.size() == component.heightInBlocks && component.widthInBlocks > 0,
              "coefficients do not fill the component's blocks");
        // Every block is there to be read (the sanitizer sees a short row).
        for (std::uint32_t row = 0; row < component.heightInBlocks; ++row) {
            volatile std::int16_t last = component.Block(row, component.widthInBlocks - 1)[63];
            (void)last;
        }
    }
    std::unique_ptr<std::uint8_t[]> pixels;
    // The pixels may still fail (memory); the file itself was read whole.
    (void)DecodeJpegPixels(file.data(), file.size(), picture, pixels, limits);

    const bool stripLocation = (flags & 2) != 0;
    std::vector<std::uint8_t> written;
    Check(EncodeJpeg(picture, written, stripLocation) == CarrierError::None, "an accepted picture cannot be written");
    JpegPicture again;
    Check(ReadJpeg(written.data(), written.size(), again, limits) == CarrierError::None,
          "a written picture cannot be read back");
    Check(again.width == picture.width && again.height == picture.height && again.color == picture.color &&
              again.progressive == picture.progressive,
          "the picture's kind changed on the way back");
    Check(again.components.size() == picture.components.size(), "components changed on the way back");
    for (std::size_t i = 0; i < picture.components.size(); ++i) {
        Check(again.components[i].SameCoefficients(picture.components[i]), "coefficients changed on the way back");
        Check(again.quantTables[again.components[i].quantTable] ==
                  picture.quantTables[picture.components[i].quantTable],
              "a quantisation table changed on the way back");
    }
    // Every marker is kept; only an Exif block may lose its location.
    Check(again.markers.size() == picture.markers.size(), "kept markers changed on the way back");
    for (std::size_t i = 0; i < picture.markers.size() && i < again.markers.size(); ++i) {
        const bool mayChange = stripLocation && picture.markers[i].code == 0xE1;
        Check(again.markers[i].code == picture.markers[i].code &&
                  (mayChange ? again.markers[i].data.size() == picture.markers[i].data.size()
                             : again.markers[i].data == picture.markers[i].data),
              "a kept marker changed on the way back");
    }
    return 0;
}
