#include "tests/common/StealthThatCannotShrink.h"

#include "carrier/Carrier.h"
#include "carrier/items/ItemHeader.h"
#include "carrier/protection/stealth/StealthPicture.h"

#include <cstdint>
#include <fstream>
#include <random>
#include <vector>

namespace quillmere::test {
namespace {

constexpr std::uint32_t kSide = 128;

void Put(std::vector<std::uint8_t>& out, std::uint32_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i) {
        out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
    }
}

// A grey 24-bit BMP: rows of 384 bytes need no padding.
bool WriteFlatBmp(const std::string& path)
{
    const std::uint32_t image = kSide * kSide * 3;
    std::vector<std::uint8_t> out{'B', 'M'};
    Put(out, 54 + image, 4);
    Put(out, 0, 4);
    Put(out, 54, 4);
    Put(out, 40, 4);
    Put(out, kSide, 4);
    Put(out, kSide, 4);
    Put(out, 1, 2);
    Put(out, 24, 2);
    Put(out, 0, 4);
    Put(out, image, 4);
    Put(out, 2835, 4);
    Put(out, 2835, 4);
    Put(out, 0, 4);
    Put(out, 0, 4);
    out.resize(out.size() + image, 0x80);
    std::ofstream file(path, std::ios::binary);
    file.write(reinterpret_cast<const char*>(out.data()), static_cast<std::streamsize>(out.size()));
    return static_cast<bool>(file);
}

} // namespace

bool WriteStealthThatCannotShrink(const std::string& path, std::string_view password)
{
    if (!WriteFlatBmp(path)) {
        return false;
    }
    StealthItem first;
    first.m_nFlags = ITEM_KIND_MESSAGE;
    first.m_strTitle = "a";
    first.m_nContentLength = 3;
    first.m_contentStored = {'o', 'n', 'e'};
    StealthItem second = first;
    second.m_strTitle = "b";
    second.m_contentStored = {'t', 'w', 'o'};
    StealthSettings settings;
    settings.m_costs = SEAL_MIN_COSTS;
    // The largest noisy square whose changeable bytes are too few for any room
    // that still takes the two items (a code may find no way under one salt,
    // so a few are tried).
    CCarrier carrier;
    bool hidden = false;
    for (std::size_t side = 40; side >= 24 && !hidden; --side) {
        if (!carrier.LoadBitmapFile(path)) {
            return false;
        }
        std::mt19937 rng(5);
        for (std::size_t y = 0; y < side; ++y) {
            for (std::size_t x = 0; x < side * 3; ++x) {
                carrier.Buffer()[y * kSide * 3 + x] = static_cast<std::uint8_t>(rng());
            }
        }
        const std::vector<std::uint8_t> cover(carrier.Buffer(), carrier.Buffer() + carrier.BufferSize());
        const StealthPictureView view{cover.data(), cover.size(), kSide, kSide, nullptr};
        StealthByteCount count;
        if (!CountStealthBytes(view, 1, count)) {
            return false;
        }
        for (int attempt = 0; attempt < 8 && StealthTooFlat(count) && !hidden; ++attempt) {
            hidden =
                HideStealthItems(carrier.Buffer(), view, password, {&first, &second}, settings) == CarrierError::None;
        }
    }
    return hidden && carrier.ConvertBitmapFile(path, CarrierFormat::Bmp);
}

} // namespace quillmere::test
