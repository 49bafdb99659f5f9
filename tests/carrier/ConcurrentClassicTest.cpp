#include "carrier/Carrier.h"
#include "tests/carrier/ItemTestKit.h"
#include "tests/common/UnlockCount.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace quillmere::test {
namespace {

// One worker's run: hides classic items under passwords of its own, saves,
// reloads and unlocks each password. Returns what went wrong, empty when all
// came back; the verifier's big-number arithmetic runs on both workers at once.
std::string HideAndUnlock(const TempDir& dir, const std::string& tag, int rounds, int items)
{
    CCarrier carrier;
    const std::string path = dir.Write(tag + ".bmp", BuildBmp24(96, 96, PatternPixels(96, 96, 5)));
    CarrierError error = CarrierError::None;
    for (int round = 0; round < rounds; ++round) {
        if (!carrier.LoadBitmapFile(path, &error)) {
            return "load: " + std::string(CarrierErrorText(error));
        }
        const std::string saved = dir.File(tag + "-" + std::to_string(round) + ".bmp");
        for (int i = 0; i < items; ++i) {
            const std::string name = tag + std::to_string(round) + "-" + std::to_string(i);
            if (!carrier.AddMessage(name, "body of " + name, "pw-" + name)) {
                return "add " + name;
            }
        }
        if (!carrier.SaveBitmapFile(saved, &error) || !carrier.LoadBitmapFile(saved, &error)) {
            return "save/load: " + std::string(CarrierErrorText(error));
        }
        for (int i = 0; i < items; ++i) {
            const std::string name = tag + std::to_string(round) + "-" + std::to_string(i);
            if (UnlockCount(carrier, "pw-" + name) != 1) {
                return "unlock " + name;
            }
        }
    }
    return {};
}

TEST(ConcurrentClassicTest, TwoThreadsHideAndUnlockAtOnce)
{
    TempDir dir;
    constexpr int kRounds = 30;
    constexpr int kItems = 40;
    std::vector<std::string> failures(2);
    std::thread first([&] { failures[0] = HideAndUnlock(dir, "a", kRounds, kItems); });
    std::thread second([&] { failures[1] = HideAndUnlock(dir, "b", kRounds, kItems); });
    first.join();
    second.join();
    EXPECT_EQ(failures[0], "");
    EXPECT_EQ(failures[1], "");
}

} // namespace
} // namespace quillmere::test
