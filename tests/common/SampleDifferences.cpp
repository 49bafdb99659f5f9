#include "tests/common/SampleDifferences.h"

#include "carrier/picture/CarrierPicture.h"
#include "carrier/picture/jpeg/JpegLib.h"

namespace quillmere::test {
namespace {

void Say(std::string* why, const std::string& text)
{
    if (why != nullptr) {
        *why = text;
    }
}

} // namespace

std::optional<std::size_t> CountDifferentCoefficients(const std::vector<std::uint8_t>& a,
                                                      const std::vector<std::uint8_t>& b, std::string* why)
{
    JpegPicture first;
    JpegPicture second;
    if (JpegLibReadCoefficients(a.data(), a.size(), JpegLimits{}, first) != CarrierError::None) {
        Say(why, "the first JPEG cannot be read");
        return std::nullopt;
    }
    if (JpegLibReadCoefficients(b.data(), b.size(), JpegLimits{}, second) != CarrierError::None) {
        Say(why, "the second JPEG cannot be read");
        return std::nullopt;
    }
    if (first.components.size() != second.components.size()) {
        Say(why, "the JPEGs have different numbers of components");
        return std::nullopt;
    }
    std::size_t changed = 0;
    for (std::size_t c = 0; c < first.components.size(); ++c) {
        const JpegComponent& x = first.components[c];
        const JpegComponent& y = second.components[c];
        if (x.widthInBlocks != y.widthInBlocks || x.heightInBlocks != y.heightInBlocks) {
            Say(why, "component " + std::to_string(c) + " has different sizes");
            return std::nullopt;
        }
        for (std::uint32_t row = 0; row < x.heightInBlocks; ++row) {
            for (std::uint32_t column = 0; column < x.widthInBlocks; ++column) {
                const std::int16_t* p = x.Block(row, column);
                const std::int16_t* q = y.Block(row, column);
                for (std::size_t k = 0; k < 64; ++k) {
                    changed += p[k] != q[k] ? 1 : 0;
                }
            }
        }
    }
    return changed;
}

std::optional<std::size_t> CountDifferentSamples(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b,
                                                 std::string* why)
{
    CarrierPicture first;
    CarrierPicture second;
    if (ReadCarrierPicture(a.data(), a.size(), first) != CarrierError::None) {
        Say(why, "the first picture cannot be read");
        return std::nullopt;
    }
    if (ReadCarrierPicture(b.data(), b.size(), second) != CarrierError::None) {
        Say(why, "the second picture cannot be read");
        return std::nullopt;
    }
    if (first.image.width != second.image.width || first.image.height != second.image.height ||
        first.image.pixelSize != second.image.pixelSize || !first.image.pixels || !second.image.pixels) {
        Say(why, "the pictures have different sizes");
        return std::nullopt;
    }
    if ((first.alpha == nullptr) != (second.alpha == nullptr)) {
        Say(why, "only one of the pictures has transparency");
        return std::nullopt;
    }
    std::size_t changed = 0;
    for (std::uint32_t i = 0; i < first.image.pixelSize; ++i) {
        changed += first.image.pixels[i] != second.image.pixels[i] ? 1 : 0;
    }
    if (first.alpha) {
        const std::size_t count = static_cast<std::size_t>(first.image.pixelSize) / 3;
        for (std::size_t i = 0; i < count; ++i) {
            changed += first.alpha[i] != second.alpha[i] ? 1 : 0;
        }
    }
    return changed;
}

} // namespace quillmere::test
