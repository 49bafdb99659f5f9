#pragma once

#include "bench/detector/CropImage.h"

#include <cstdint>
#include <string>
#include <vector>

namespace quillmere::detector {

// One sample: a square piece of a photograph. Crops of one photograph share
// `photo`, so that cross-validation keeps them on the same side.
struct Crop
{
    CropImage image;
    int photo = 0;
    std::string name; // "<photo>@<x>,<y>"
};

// The photographs the measurements use, in a fixed order: adding a file to the
// folder must not change the figures measured before.
[[nodiscard]] const std::vector<std::string>& DetectorPhotos();
// Those and the 23 photographs 1024 wide added later, after them: 43 in all.
[[nodiscard]] const std::vector<std::string>& AllDetectorPhotos();
// Cuts every photo `<folder>/<name>.png` of `names` into non-overlapping
// `side` x `side` crops on a grid from its top-left corner (what is left at
// the right and bottom edges is dropped). False with `error` set when a photo
// cannot be read; a photo smaller than one crop gives none.
[[nodiscard]] bool LoadCrops(const std::string& folder, const std::vector<std::string>& names, std::int32_t side,
                             std::vector<Crop>& crops, std::string& error);

// Every photo of `names` whole, one "crop" each, named "<photo>". False with
// `error` set when a photo cannot be read.
[[nodiscard]] bool LoadWholePhotos(const std::string& folder, const std::vector<std::string>& names,
                                   std::vector<Crop>& crops, std::string& error);

} // namespace quillmere::detector
