#include "bench/detector/JpegCoverSet.h"

#include "base/CarrierError.h"
#include "carrier/picture/jpeg/JpegPicture.h"
#include "carrier/picture/jpeg/JpegQuality.h"
#include "carrier/picture/jpeg/JpegReader.h"
#include "carrier/picture/jpeg/JpegWriter.h"
#include "tests/common/JpegEncoder.h"

namespace quillmere::detector {

bool CompressPixels(const CropImage& picture, int quality, std::vector<std::uint8_t>& jpeg, std::string& error)
{
    const auto width = static_cast<std::uint32_t>(picture.width);
    const auto height = static_cast<std::uint32_t>(picture.height);
    // The crop's buffer is bottom row first, blue, green, red.
    std::vector<std::uint8_t> rgb(picture.buffer.size());
    for (std::uint32_t y = 0; y < height; ++y) {
        for (std::uint32_t x = 0; x < width; ++x) {
            const std::size_t from = (std::size_t{height - 1 - y} * width + x) * 3;
            const std::size_t to = (std::size_t{y} * width + x) * 3;
            rgb[to] = picture.buffer[from + 2];
            rgb[to + 1] = picture.buffer[from + 1];
            rgb[to + 2] = picture.buffer[from];
        }
    }
    // 4:2:0, as cameras and most editors save photographs.
    test::JpegEncoding encoding;
    encoding.quality = quality;
    return test::EncodeJpeg(rgb.data(), width, height, 3, encoding, jpeg, error);
}

bool ReadCoefficients(const std::vector<std::uint8_t>& jpeg, JpegCoefficients& coefficients, std::string& error)
{
    JpegPicture picture;
    const CarrierError status = ReadJpeg(jpeg.data(), jpeg.size(), picture);
    if (status != CarrierError::None) {
        error = std::string("cannot read the JPEG: ") + CarrierErrorText(status);
        return false;
    }
    JpegCoefficients read;
    read.width = picture.width;
    read.height = picture.height;
    read.quality = EstimateJpegQuality(picture);
    for (const JpegComponent& component : picture.components) {
        JpegPlane plane;
        plane.id = component.id;
        plane.hSampling = component.hSampling;
        plane.vSampling = component.vSampling;
        plane.quantTable = component.quantTable;
        plane.widthInBlocks = component.widthInBlocks;
        plane.heightInBlocks = component.heightInBlocks;
        plane.quant = picture.quantTables[component.quantTable];
        const std::size_t rowValues = std::size_t{component.widthInBlocks} * 64;
        plane.values.reserve(rowValues * component.heightInBlocks);
        for (std::uint32_t row = 0; row < component.heightInBlocks; ++row) {
            const std::int16_t* from = component.Block(row, 0);
            plane.values.insert(plane.values.end(), from, from + rowValues);
        }
        read.planes.push_back(std::move(plane));
    }
    coefficients = std::move(read);
    return true;
}

bool WriteCoefficients(const JpegCoefficients& coefficients, std::vector<std::uint8_t>& jpeg, std::string& error)
{
    // A picture whose rows point into a copy of the coefficients: the writer only reads them.
    std::vector<std::vector<std::int16_t>> copies;
    JpegPicture picture;
    picture.width = coefficients.width;
    picture.height = coefficients.height;
    picture.color = coefficients.planes.size() == 1 ? JpegColor::Gray : JpegColor::YCbCr;
    picture.jfif = true;
    for (const JpegPlane& plane : coefficients.planes) {
        if (plane.quantTable >= picture.quantTables.size()) {
            error = "a quantisation table index out of range";
            return false;
        }
        picture.quantTables[plane.quantTable] = plane.quant;
        picture.quantTablePresent[plane.quantTable] = true;
        copies.push_back(plane.values);
    }
    for (std::size_t p = 0; p < coefficients.planes.size(); ++p) {
        const JpegPlane& plane = coefficients.planes[p];
        JpegComponent component;
        component.id = plane.id;
        component.hSampling = plane.hSampling;
        component.vSampling = plane.vSampling;
        component.quantTable = plane.quantTable;
        component.widthInBlocks = plane.widthInBlocks;
        component.heightInBlocks = plane.heightInBlocks;
        for (std::uint32_t row = 0; row < plane.heightInBlocks; ++row) {
            component.rows.push_back(copies[p].data() + std::size_t{row} * plane.widthInBlocks * 64);
        }
        picture.components.push_back(std::move(component));
    }
    const CarrierError status = EncodeJpeg(picture, jpeg);
    if (status != CarrierError::None) {
        error = std::string("cannot write the JPEG: ") + CarrierErrorText(status);
        return false;
    }
    return true;
}

bool MakeJpegCovers(const std::vector<Crop>& crops, int quality, std::vector<JpegCrop>& covers, std::string& error)
{
    for (const Crop& crop : crops) {
        std::vector<std::uint8_t> jpeg;
        JpegCrop cover;
        if (!CompressPixels(crop.image, quality, jpeg, error) || !ReadCoefficients(jpeg, cover.cover, error)) {
            error = crop.name + ": " + error;
            return false;
        }
        cover.photo = crop.photo;
        cover.name = crop.name + "q" + std::to_string(quality);
        covers.push_back(std::move(cover));
    }
    return true;
}

} // namespace quillmere::detector
