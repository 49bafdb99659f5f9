// A JPEG carrier is loaded as its coefficients: what it tells and every
// stealth operation go without its pixels, and the operations that need them
// decode them once, to exactly what a decode of the file gives.

#include "carrier/Carrier.h"
#include "carrier/picture/jpeg/JpegReader.h"
#include "tests/carrier/ItemTestKit.h"
#include "tests/carrier/support/JpegFixture.h"
#include "tests/common/InChild.h"
#include "tests/common/JpegEncoder.h"
#include "tests/common/UnlockCount.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace quillmere::test {
namespace {

const std::string kPassword = "lazy stealth password";
const std::string kClassic = "classic pw";

struct Source
{
    const char* name;
    Bytes file;
};

std::vector<Source> Sources()
{
    return {
        {"baseline420", PhotoJpeg("baboon", {90, false, false, 2, 2, 0}, 256, 192)},
        {"progressiveGray", PhotoJpeg("bus", {80, true, true, 1, 1, 0}, 240, 200)},
    };
}

Bytes Decoded(const Bytes& file)
{
    JpegPicture picture;
    EXPECT_EQ(ReadJpeg(file.data(), file.size(), picture), CarrierError::None);
    std::unique_ptr<std::uint8_t[]> pixels;
    EXPECT_EQ(DecodeJpegPixels(file.data(), file.size(), picture, pixels), CarrierError::None);
    const std::size_t size = std::size_t{picture.width} * picture.height * 3;
    return pixels ? Bytes(pixels.get(), pixels.get() + size) : Bytes{};
}

void PrepareStealth(CCarrier& carrier)
{
    ASSERT_TRUE(carrier.SetStealthCosts(SEAL_MIN_COSTS));
}

// What `info` shows of a carrier, in one comparable row.
std::vector<std::uint64_t> InfoFields(const CCarrier& carrier)
{
    return {static_cast<std::uint64_t>(carrier.Width()),
            static_cast<std::uint64_t>(carrier.Height()),
            carrier.FileBitCount(),
            carrier.BufferSize(),
            carrier.DataEnd(),
            carrier.ItemCount(),
            carrier.Capacity(),
            carrier.UsedBytes(),
            carrier.FreeBytes(),
            carrier.StealthCapacity(),
            carrier.DigestValid() ? 1u : 0u,
            static_cast<std::uint64_t>(carrier.StealthRefusal())};
}

TEST(JpegLazyPixelsTest, StealthWorkAndWhatInfoShowsNeverDecode)
{
    for (const Source& source : Sources()) {
        SCOPED_TRACE(source.name);
        TempDir dir;
        const std::string cover = dir.Write("cover.jpg", source.file);
        CCarrier carrier;
        PrepareStealth(carrier);
        CarrierError error = CarrierError::None;
        ASSERT_TRUE(carrier.LoadBitmapFile(cover, &error)) << CarrierErrorText(error);
        EXPECT_FALSE(carrier.PixelsDecoded());
        EXPECT_EQ(carrier.Buffer(), nullptr);

        // The same fields as a carrier whose pixels were decoded.
        CCarrier decoded;
        PrepareStealth(decoded);
        ASSERT_TRUE(decoded.LoadBitmapFile(cover));
        ASSERT_EQ(decoded.EnsurePixels(), CarrierError::None);
        EXPECT_EQ(InfoFields(carrier), InfoFields(decoded));
        EXPECT_FALSE(carrier.PixelsDecoded());

        // Hide, save as JPEG, convert as JPEG.
        ASSERT_TRUE(carrier.AddMessage("first", "kept in the coefficients", kPassword, ItemProtection::Stealth, &error))
            << CarrierErrorText(error);
        ASSERT_TRUE(carrier.AddMessage("second", "and another", kPassword, ItemProtection::Stealth, &error));
        ASSERT_TRUE(carrier.SaveBitmapFile(dir.File("stealth.jpg"), CarrierFormat::Jpeg, &error))
            << CarrierErrorText(error);
        ASSERT_TRUE(carrier.ConvertBitmapFile(dir.File("again.jpg"), CarrierFormat::Jpeg, &error))
            << CarrierErrorText(error);
        // Refused before any decode: the pixels would not show the payload.
        EXPECT_FALSE(carrier.ConvertBitmapFile(dir.File("stealth.png"), CarrierFormat::Png, &error));
        EXPECT_EQ(error, CarrierError::JpegStealthNeedsJpeg);
        // A classic item is refused beside the payload, not decoded for.
        EXPECT_FALSE(carrier.AddMessage("classic", "no", kClassic, &error));
        EXPECT_EQ(error, CarrierError::StealthUnlocked);
        EXPECT_FALSE(carrier.PixelsDecoded());

        // List, extract, remove in the saved file.
        CCarrier reopened;
        PrepareStealth(reopened);
        ASSERT_TRUE(reopened.LoadBitmapFile(dir.File("stealth.jpg")));
        EXPECT_EQ(UnlockCount(reopened, "not the password"), 0u);
        ASSERT_EQ(UnlockCount(reopened, kPassword), 2u);
        EXPECT_EQ(AsText(ReadContent(reopened, 0)), "kept in the coefficients");
        EXPECT_EQ(reopened.StealthFreeBytes() > 0, true);
        ASSERT_TRUE(reopened.RemoveItem(0, &error)) << CarrierErrorText(error);
        ASSERT_TRUE(reopened.SaveBitmapFile(dir.File("removed.jpg"), CarrierFormat::Jpeg, &error))
            << CarrierErrorText(error);
        EXPECT_FALSE(reopened.PixelsDecoded());

        CCarrier last;
        PrepareStealth(last);
        ASSERT_TRUE(last.LoadBitmapFile(dir.File("removed.jpg")));
        ASSERT_EQ(UnlockCount(last, kPassword), 1u);
        EXPECT_EQ(AsText(ReadContent(last, 0)), "and another");
        EXPECT_FALSE(last.PixelsDecoded());

        // Once asked for, the pixels are the file's as loaded, whatever the coefficients took since.
        ASSERT_EQ(carrier.EnsurePixels(), CarrierError::None);
        EXPECT_TRUE(carrier.PixelsDecoded());
        EXPECT_EQ(BufferCopy(carrier), Decoded(source.file));
    }
}

TEST(JpegLazyPixelsTest, PixelWorkDecodesAsALoadDidBefore)
{
    for (const Source& source : Sources()) {
        SCOPED_TRACE(source.name);
        TempDir dir;
        const Bytes pixels = Decoded(source.file);
        ASSERT_FALSE(pixels.empty());
        const struct
        {
            const char* name;
            CarrierFormat format;
        } outputs[] = {{"plain.png", CarrierFormat::Png}, {"plain.bmp", CarrierFormat::Bmp}};
        for (const auto& output : outputs) {
            SCOPED_TRACE(output.name);
            // A conversion writes the decoded pixels as they are.
            CCarrier carrier;
            ASSERT_TRUE(carrier.LoadBitmapMemory(source.file.data(), source.file.size()));
            CarrierError error = CarrierError::None;
            ASSERT_TRUE(carrier.ConvertBitmapFile(dir.File(output.name), output.format, &error))
                << CarrierErrorText(error);
            EXPECT_TRUE(carrier.PixelsDecoded());
            CCarrier converted;
            ASSERT_TRUE(converted.LoadBitmapFile(dir.File(output.name)));
            EXPECT_EQ(BufferCopy(converted), pixels);
        }

        // A classic item goes into the decoded pixels' low bits.
        CCarrier carrier;
        ASSERT_TRUE(carrier.LoadBitmapMemory(source.file.data(), source.file.size()));
        CarrierError error = CarrierError::None;
        ASSERT_TRUE(carrier.AddMessage("classic", "in the pixels", kClassic, &error)) << CarrierErrorText(error);
        EXPECT_TRUE(carrier.PixelsDecoded());
        EXPECT_TRUE(UpperBitsEqual(pixels, carrier));
        ASSERT_TRUE(carrier.SaveBitmapFile(dir.File("classic.png"), CarrierFormat::Png, &error))
            << CarrierErrorText(error);
        CCarrier reopened;
        ASSERT_TRUE(reopened.LoadBitmapFile(dir.File("classic.png")));
        EXPECT_TRUE(reopened.DigestValid());
        ASSERT_EQ(UnlockCount(reopened, kClassic), 1u);
        EXPECT_EQ(AsText(ReadContent(reopened, 0)), "in the pixels");
    }
}

// The address space the process has mapped, in bytes.
rlim_t MappedBytes()
{
    unsigned long pages = 0;
    std::FILE* statm = std::fopen("/proc/self/statm", "r");
    if (statm == nullptr) {
        return 0;
    }
    const bool read = std::fscanf(statm, "%lu", &pages) == 1;
    std::fclose(statm);
    return read ? static_cast<rlim_t>(pages) * static_cast<rlim_t>(sysconf(_SC_PAGESIZE)) : 0;
}

// Pixels that cannot be decoded (here for want of memory: the library
// decodes every file whose coefficients it reads) fail the operation that
// needs them, change nothing, and leave stealth work as it was.
TEST(JpegLazyPixelsTest, AFailedDecodeFailsOnlyWhatNeedsThePixels)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "address space limits do not work under the sanitizer, which reserves huge shadow mappings";
#endif
    // 16 MP of grey: 48 MiB of pixels, far more than the limit leaves.
    constexpr std::uint32_t kSide = 4096;
    Bytes grey(std::size_t{kSide} * kSide);
    for (std::size_t i = 0; i < grey.size(); ++i) {
        grey[i] = static_cast<std::uint8_t>((i * 2654435761U) >> 24);
    }
    Bytes file;
    std::string message;
    JpegEncoding encoding;
    encoding.quality = 50;
    ASSERT_TRUE(EncodeJpeg(grey.data(), kSide, kSide, 1, encoding, file, message)) << message;
    grey = Bytes{};
    TempDir dir;
    const ChildOutcome outcome = RunInChild([&] {
        CCarrier carrier;
        PrepareStealth(carrier);
        EXPECT_TRUE(carrier.LoadBitmapMemory(file.data(), file.size()));
        rlimit old{};
        EXPECT_EQ(getrlimit(RLIMIT_AS, &old), 0);
        const rlim_t mapped = MappedBytes();
        EXPECT_GT(mapped, 0u);
        rlimit tight = old;
        tight.rlim_cur = mapped + (rlim_t{16} << 20);
        EXPECT_EQ(setrlimit(RLIMIT_AS, &tight), 0);
        CarrierError error = CarrierError::None;
        const bool added = carrier.AddMessage("classic", "needs pixels", kClassic, &error);
        const CarrierError addError = error;
        const bool converted = carrier.ConvertBitmapFile(dir.File("grey.png"), CarrierFormat::Png, &error);
        const CarrierError convertError = error;
        const CarrierError ensured = carrier.EnsurePixels();
        EXPECT_EQ(setrlimit(RLIMIT_AS, &old), 0);
        EXPECT_FALSE(added);
        EXPECT_EQ(addError, CarrierError::OutOfMemory);
        EXPECT_FALSE(converted);
        EXPECT_EQ(convertError, CarrierError::OutOfMemory);
        EXPECT_EQ(ensured, CarrierError::OutOfMemory);
        EXPECT_FALSE(carrier.PixelsDecoded());
        EXPECT_EQ(carrier.ItemCount(), 0u);
        EXPECT_FALSE(carrier.IsModified());
        EXPECT_FALSE(std::filesystem::exists(dir.File("grey.png")));
        // Stealth work goes on as if nothing had been asked.
        EXPECT_TRUE(carrier.AddMessage("stealth", "in the coefficients", kPassword, ItemProtection::Stealth, &error))
            << CarrierErrorText(error);
        EXPECT_TRUE(carrier.SaveBitmapFile(dir.File("grey.jpg"), CarrierFormat::Jpeg, &error))
            << CarrierErrorText(error);
        CCarrier reopened;
        PrepareStealth(reopened);
        EXPECT_TRUE(reopened.LoadBitmapFile(dir.File("grey.jpg")));
        EXPECT_EQ(UnlockCount(reopened, kPassword), 1u);
        EXPECT_FALSE(carrier.PixelsDecoded());
        EXPECT_FALSE(reopened.PixelsDecoded());
        return true;
    });
    ASSERT_TRUE(outcome.setUp);
    EXPECT_TRUE(outcome.passed);
}

} // namespace
} // namespace quillmere::test
