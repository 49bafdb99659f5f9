#include "bench/detector/ClassicItemEmbedder.h"

#include "base/CarrierError.h"
#include "carrier/Carrier.h"
#include "tests/common/BmpFile.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

namespace quillmere::detector {
namespace {

// Digest (16) and count (4), then the item header without compressed lengths (26) and a one-byte title's block (16).
constexpr std::uint32_t kOverheadBytes = 16 + 4 + 26 + 16;
const char* const kPassword = "detector";

// The picture as an uncompressed 24-bit bottom-up BMP file: its buffer is the carrier's as it stands.
std::vector<std::uint8_t> BmpFile(const CropImage& picture)
{
    return test::Bmp24File(static_cast<std::uint32_t>(picture.width), static_cast<std::uint32_t>(picture.height),
                           picture.buffer.data());
}

} // namespace

std::uint32_t CClassicItemEmbedder::ContentBytes(std::size_t bufferBytes, double payload)
{
    const double target = std::floor(payload * static_cast<double>(bufferBytes) / 8.0);
    if (!(target >= kOverheadBytes)) {
        return 0;
    }
    return static_cast<std::uint32_t>(target - kOverheadBytes) / 16 * 16;
}

std::uint32_t CClassicItemEmbedder::StoredBytes(std::size_t bufferBytes, double payload)
{
    const double target = std::floor(payload * static_cast<double>(bufferBytes) / 8.0);
    return target >= kOverheadBytes ? kOverheadBytes + ContentBytes(bufferBytes, payload) : 0;
}

bool CClassicItemEmbedder::Embed(CropImage& picture, double payload, std::mt19937_64& rng, std::string& error)
{
    if (StoredBytes(picture.buffer.size(), payload) == 0) {
        error = "the crop is too small for a classic item at this payload";
        return false;
    }
    std::string content(ContentBytes(picture.buffer.size(), payload), '\0');
    for (char& c : content) {
        c = static_cast<char>(rng() & 0xFF); // random bytes do not compress: stored as they are
    }
    const std::vector<std::uint8_t> file = BmpFile(picture);
    const std::lock_guard<std::mutex> lock(m_engine);
    CCarrier carrier;
    CarrierError status = CarrierError::None;
    const std::string path = m_prefix + std::to_string(m_nNextFile++) + ".bmp";
    if (!carrier.LoadBitmapMemory(file.data(), file.size(), &status) ||
        !carrier.AddMessage("x", content, kPassword, &status) || !carrier.SaveBitmapFile(path, &status)) {
        error = std::string("classic item: ") + CarrierErrorText(status);
        return false;
    }
    CCarrier saved;
    const bool loaded = saved.LoadBitmapFile(path, &status);
    std::remove(path.c_str());
    if (!loaded || saved.ItemCount() != 1 || saved.BufferSize() != picture.buffer.size()) {
        error = "classic item: the saved carrier does not read back with its item";
        return false;
    }
    std::memcpy(picture.buffer.data(), saved.Buffer(), picture.buffer.size());
    return true;
}

} // namespace quillmere::detector
