#pragma once

#include "analysis/PictureAnalysis.h"

#include <QImage>
#include <QSize>

#include <cstdint>
#include <vector>

namespace quillmere {

class CCarrier;

// What the Check page analyses: a copy of the carrier's pixels and what its
// format shows, so that the worker thread never touches the carrier, which
// stays with the main window.
struct CheckInput
{
    std::vector<std::uint8_t> pixels; // the buffer's layout: bottom row first, blue, green, red
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    CarrierFindings findings;

    // False when nothing is loaded or the copy does not fit in memory.
    [[nodiscard]] static bool FromCarrier(const CCarrier& carrier, CheckInput& input);
};

struct CheckOutcome
{
    bool analysed = false; // false: the analysis could not run (memory)
    PictureAnalysis analysis;
    // The picture and its two lowest bit planes, each fitted into the box asked for.
    QImage picture;
    QImage lowestPlane;
    QImage secondPlane;
};

// Runs the analysis and draws the pictures; safe on any thread.
[[nodiscard]] CheckOutcome RunCheck(const CheckInput& input, const QSize& box);

// Bytes in the buffer's layout as an image, top row first.
[[nodiscard]] QImage ImageFromBytes(const std::uint8_t* bytes, std::uint32_t width, std::uint32_t height);

} // namespace quillmere
