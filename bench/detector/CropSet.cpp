#include "bench/detector/CropSet.h"

#include "base/CarrierError.h"
#include "carrier/Carrier.h"

#include <cstring>

namespace quillmere::detector {

namespace {

// One photograph of the set, read through the engine as a carrier.
bool LoadPhoto(const std::string& folder, const std::string& name, CCarrier& photo, std::string& error)
{
    const std::string path = folder + "/" + name + ".png";
    CarrierError status = CarrierError::None;
    if (!photo.LoadBitmapFile(path, &status)) {
        error = "cannot read " + path + ": " + CarrierErrorText(status);
        return false;
    }
    return true;
}

} // namespace

const std::vector<std::string>& DetectorPhotos()
{
    static const std::vector<std::string> names = {
        "aloe",      "apple",      "astronaut", "baboon", "barcodes", "building", "bus",
        "butterfly", "chelsea",    "circuit",   "coffee", "fruits",   "graffiti", "home",
        "leuven",    "motorcycle", "notebook",  "orange", "portrait", "rocket",
    };
    return names;
}

const std::vector<std::string>& AllDetectorPhotos()
{
    static const std::vector<std::string> names = [] {
        std::vector<std::string> all = DetectorPhotos();
        for (const char* name : {"aqua",  "blinds",      "bythewater", "coldripple",   "colorfulcups", "darkesthour",
                                 "dune",  "eveningglow", "fallenleaf", "freshflower",  "garden",       "greenmeadow",
                                 "grey",  "kite",        "ladybird",   "onestandsout", "path",         "raindrops",
                                 "storm", "summer_1am",  "twowings",   "wood",         "yellowflower"}) {
            all.emplace_back(name);
        }
        return all;
    }();
    return names;
}

bool LoadCrops(const std::string& folder, const std::vector<std::string>& names, std::int32_t side,
               std::vector<Crop>& crops, std::string& error)
{
    if (side < 16) {
        error = "crops must be at least 16 pixels wide";
        return false;
    }
    for (std::size_t p = 0; p < names.size(); ++p) {
        CCarrier photo;
        if (!LoadPhoto(folder, names[p], photo, error)) {
            return false;
        }
        const std::int32_t width = photo.Width();
        const std::int32_t height = photo.Height();
        const std::uint8_t* buffer = photo.Buffer();
        const std::size_t rowBytes = static_cast<std::size_t>(width) * 3;
        const std::size_t cropRowBytes = static_cast<std::size_t>(side) * 3;
        // The buffer's first row is the picture's bottom one; the grid starts at the top.
        for (std::int32_t top = 0; top + side <= height; top += side) {
            for (std::int32_t left = 0; left + side <= width; left += side) {
                Crop crop;
                crop.photo = static_cast<int>(p);
                crop.name = names[p] + "@" + std::to_string(left) + "," + std::to_string(top);
                crop.image.width = side;
                crop.image.height = side;
                crop.image.buffer.resize(cropRowBytes * static_cast<std::size_t>(side));
                const std::int32_t firstRow = height - top - side; // buffer row of the crop's bottom row
                for (std::int32_t r = 0; r < side; ++r) {
                    const std::uint8_t* from =
                        buffer + static_cast<std::size_t>(firstRow + r) * rowBytes + static_cast<std::size_t>(left) * 3;
                    std::memcpy(crop.image.buffer.data() + static_cast<std::size_t>(r) * cropRowBytes, from,
                                cropRowBytes);
                }
                crops.push_back(std::move(crop));
            }
        }
    }
    return true;
}

bool LoadWholePhotos(const std::string& folder, const std::vector<std::string>& names, std::vector<Crop>& crops,
                     std::string& error)
{
    for (std::size_t p = 0; p < names.size(); ++p) {
        CCarrier photo;
        if (!LoadPhoto(folder, names[p], photo, error)) {
            return false;
        }
        Crop crop;
        crop.photo = static_cast<int>(p);
        crop.name = names[p];
        crop.image.width = photo.Width();
        crop.image.height = photo.Height();
        const std::size_t bytes =
            static_cast<std::size_t>(photo.Width()) * static_cast<std::size_t>(photo.Height()) * 3;
        crop.image.buffer.assign(photo.Buffer(), photo.Buffer() + bytes);
        crops.push_back(std::move(crop));
    }
    return true;
}

} // namespace quillmere::detector
