#include "dialogs/CheckJob.h"

#include "analysis/BitPlanes.h"
#include "carrier/Carrier.h"

#include <new>

namespace quillmere {

namespace {

// Shrinking averages the bits, so that written areas turn an even grey while
// natural ones keep their shapes; enlarging a small picture keeps each pixel sharp.
QImage Fit(const QImage& image, const QSize& box)
{
    if (image.isNull() || box.isEmpty())
        return image;
    const bool shrink = image.width() > box.width() || image.height() > box.height();
    return image.scaled(box, Qt::KeepAspectRatio, shrink ? Qt::SmoothTransformation : Qt::FastTransformation);
}

} // namespace

bool CheckInput::FromCarrier(const CCarrier& carrier, CheckInput& input)
{
    input = CheckInput{};
    if (!carrier.IsLoaded() || carrier.Buffer() == nullptr || carrier.Width() <= 0 || carrier.Height() <= 0)
        return false;
    input.width = static_cast<std::uint32_t>(carrier.Width());
    input.height = static_cast<std::uint32_t>(carrier.Height());
    try {
        input.pixels.assign(carrier.Buffer(), carrier.Buffer() + carrier.BufferSize());
    } catch (const std::bad_alloc&) {
        input = CheckInput{};
        return false;
    }
    // The buffer holds exactly the picture's colour bytes.
    if (input.pixels.size() != static_cast<std::size_t>(input.width) * input.height * 3) {
        input = CheckInput{};
        return false;
    }
    input.findings = InspectCarrier(carrier);
    return true;
}

CheckOutcome RunCheck(const CheckInput& input, const QSize& box)
{
    CheckOutcome outcome;
    const PixelBuffer pixels{input.pixels.data(), input.width, input.height};
    outcome.analysed = AnalysePixels(input.findings, pixels, outcome.analysis);
    if (!outcome.analysed)
        return outcome;
    outcome.picture = Fit(ImageFromBytes(input.pixels.data(), input.width, input.height), box);
    std::vector<std::uint8_t> plane;
    if (AmplifyBitPlane(pixels, 0, plane))
        outcome.lowestPlane = Fit(ImageFromBytes(plane.data(), input.width, input.height), box);
    if (AmplifyBitPlane(pixels, 1, plane))
        outcome.secondPlane = Fit(ImageFromBytes(plane.data(), input.width, input.height), box);
    return outcome;
}

QImage ImageFromBytes(const std::uint8_t* bytes, std::uint32_t width, std::uint32_t height)
{
    if (bytes == nullptr || width == 0 || height == 0 || width > 0x7FFFFFFFu || height > 0x7FFFFFFFu)
        return {};
    QImage image(static_cast<int>(width), static_cast<int>(height), QImage::Format_RGB888);
    if (image.isNull())
        return {};
    const std::size_t rowBytes = static_cast<std::size_t>(width) * 3;
    for (std::uint32_t y = 0; y < height; ++y) {
        // Bottom row first in the buffer, top row first in the image; blue-green-red to red-green-blue.
        const std::uint8_t* source = bytes + static_cast<std::size_t>(height - 1 - y) * rowBytes;
        uchar* target = image.scanLine(static_cast<int>(y));
        for (std::size_t x = 0; x < rowBytes; x += 3) {
            target[x] = source[x + 2];
            target[x + 1] = source[x + 1];
            target[x + 2] = source[x];
        }
    }
    return image;
}

} // namespace quillmere
