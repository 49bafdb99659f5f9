#include "carrier/JpegStealthView.h"

#include "carrier/picture/jpeg/JpegCoefficientCheck.h"

#include <algorithm>
#include <new>

namespace quillmere {

namespace {

constexpr std::size_t kBlockValues = 64;

std::size_t ComponentValues(const JpegComponent& component)
{
    return std::size_t{component.widthInBlocks} * component.heightInBlocks * kBlockValues;
}

} // namespace

bool GatherJpegCoefficients(const JpegPicture& picture, std::vector<std::int16_t>& values)
{
    std::size_t total = 0;
    for (const JpegComponent& component : picture.components) {
        total += ComponentValues(component);
    }
    try {
        values.resize(total);
    } catch (const std::bad_alloc&) {
        return false;
    }
    std::int16_t* out = values.data();
    for (const JpegComponent& component : picture.components) {
        const std::size_t rowValues = std::size_t{component.widthInBlocks} * kBlockValues;
        for (std::uint32_t row = 0; row < component.heightInBlocks; ++row, out += rowValues) {
            std::copy(component.rows[row], component.rows[row] + rowValues, out);
        }
    }
    return true;
}

StealthCoefficientView JpegCoefficientView(const JpegPicture& picture, const std::vector<std::int16_t>& values)
{
    StealthCoefficientView view;
    view.coefficients = values.data();
    view.size = values.size();
    try {
        std::size_t offset = 0;
        for (std::size_t c = 0; c < picture.components.size(); ++c) {
            const JpegComponent& component = picture.components[c];
            CoefficientPlane plane;
            plane.coefficients = values.data() + offset;
            plane.blocksWide = component.widthInBlocks;
            plane.blocksHigh = component.heightInBlocks;
            plane.quant = picture.quantTables[component.quantTable % picture.quantTables.size()];
            view.planes.push_back(plane);
            view.frequencies.push_back(FreelyWritableFrequencies(picture, c));
            offset += ComponentValues(component);
        }
    } catch (const std::bad_alloc&) {
        // An empty view holds nothing and takes nothing.
        return StealthCoefficientView{};
    }
    return view;
}

} // namespace quillmere
