#include "tests/analysis/support/PhotoCarriers.h"

#include "base/CarrierError.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>

namespace quillmere::test {

namespace fs = std::filesystem;

std::vector<std::string> PhotoNames()
{
    // The twenty photographs these suites were set on; the folder's later
    // ones serve the detector benchmark, whose flat wallpapers would take a
    // fixed rate over every byte (what these tests hide at) only in part.
    static const char* const kNames[] = {"aloe",       "apple",    "astronaut", "baboon",   "barcodes",
                                         "building",   "bus",      "butterfly", "chelsea",  "circuit",
                                         "coffee",     "fruits",   "graffiti",  "home",     "leuven",
                                         "motorcycle", "notebook", "orange",    "portrait", "rocket"};
    return std::vector<std::string>(std::begin(kNames), std::end(kNames));
}

std::string PhotoPath(const std::string& name)
{
    return (fs::path(QUILLMERE_PHOTOS_DIR) / (name + ".png")).string();
}

bool LoadPhoto(CCarrier& carrier, const std::string& name)
{
    CarrierError error = CarrierError::None;
    const bool loaded = carrier.LoadBitmapFile(PhotoPath(name), &error);
    EXPECT_TRUE(loaded) << name << ": " << CarrierErrorText(error);
    return loaded;
}

bool MakeFilledCarrier(CCarrier& carrier, const std::string& name, double fraction)
{
    CCarrier fresh;
    if (!LoadPhoto(fresh, name)) {
        return false;
    }
    // A message with a one-byte subject takes 26 + 16 hidden bytes besides its content.
    const auto want = static_cast<std::int64_t>(fraction * fresh.Capacity()) - 42;
    const std::size_t length = static_cast<std::size_t>(std::max<std::int64_t>(0, want / 16 * 16));
    std::mt19937 rng(static_cast<unsigned>(length));
    std::string content(length, '\0');
    for (char& c : content) {
        c = static_cast<char>(rng());
    }
    CarrierError error = CarrierError::None;
    if (!fresh.AddMessage("t", content, "password", &error)) {
        ADD_FAILURE() << name << ": " << CarrierErrorText(error);
        return false;
    }
    return Reload(fresh, carrier, true);
}

bool Reload(CCarrier& from, CCarrier& to, bool seal)
{
    std::string pattern = (fs::temp_directory_path() / "quillmere-analysis-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) {
        ADD_FAILURE() << "no scratch folder";
        return false;
    }
    const std::string path = pattern + "/carrier.bmp";
    CarrierError error = CarrierError::None;
    const bool saved =
        seal ? from.SaveBitmapFile(path, &error) : from.ConvertBitmapFile(path, CarrierFormat::Bmp, &error);
    EXPECT_TRUE(saved) << CarrierErrorText(error);
    std::vector<std::uint8_t> bytes;
    if (saved) {
        std::ifstream in(path, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    std::error_code ignored;
    fs::remove_all(pattern, ignored);
    const bool loaded = saved && to.LoadBitmapMemory(bytes.data(), bytes.size(), &error);
    EXPECT_TRUE(loaded) << CarrierErrorText(error);
    return loaded;
}

} // namespace quillmere::test
