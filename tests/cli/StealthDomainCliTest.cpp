// hide --stealth by the kind of picture: a palette picture is refused before
// a password is asked, a 16-bit PNG bound for a BMP likewise, and a grey
// picture comes back grey with its items.

#include "carrier/Carrier.h"
#include "tests/cli/support/CliFixtures.h"
#include "tests/cli/support/CliRunner.h"
#include "tests/cli/support/JsonValue.h"

#include <zlib.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quillmere {
namespace {

using Bytes = std::vector<std::uint8_t>;
// Used only where the run is given a password; the refusals in the first test run without one.
const std::string kPassword = "stealth domain password";
// Every picture built here is kSide by kSide, so a palette row holds 256 index bytes and a 16-bit
// RGB row holds 256 × 6 = 1536 bytes.
constexpr std::uint32_t kSide = 256;

// Appends the most significant byte first, as PNG requires; for example, 256 becomes 00 00 01 00.
void PutBe32(Bytes& out, std::uint32_t v)
{
    for (int shift = 24; shift >= 0; shift -= 8) {
        out.push_back(static_cast<std::uint8_t>(v >> shift));
    }
}

// Writes one PNG chunk: its length, its four-letter type, its data, then a CRC taken over the type
// and data only.
void Chunk(Bytes& png, const char* type, const Bytes& data)
{
    PutBe32(png, static_cast<std::uint32_t>(data.size()));
    // Marked after the length is written, so the CRC starts at the type and leaves the length out.
    const std::size_t start = png.size();
    png.insert(png.end(), type, type + 4);
    png.insert(png.end(), data.begin(), data.end());
    PutBe32(png, static_cast<std::uint32_t>(crc32(0L, png.data() + start, static_cast<uInt>(png.size() - start))));
}

// A PNG of noise: 8-bit palette (256 grey entries) or 16-bit RGB.
Bytes NoisePng(bool palette)
{
    // Palette pixels are one index byte each. 16-bit RGB pixels are three channels of two bytes,
    // which is six bytes.
    const std::uint32_t rowBytes = palette ? kSide : kSide * 6;
    Bytes raw;
    std::uint32_t state = 12345;
    for (std::uint32_t y = 0; y < kSide; ++y) {
        // Each scanline starts with filter type 0, so the bytes after it are the samples as they
        // stand.
        raw.push_back(0);
        for (std::uint32_t i = 0; i < rowBytes; ++i) {
            // A linear congruential step with a fixed seed makes the same noise on every run. Its
            // top byte is taken as the sample.
            state = state * 1664525U + 1013904223U;
            raw.push_back(static_cast<std::uint8_t>(state >> 24));
        }
    }
    // compressBound gives room for the worst case. compress2 then lowers size to the real length,
    // which the resize below trims to.
    uLongf size = compressBound(static_cast<uLong>(raw.size()));
    Bytes idat(size);
    // EXPECT rather than ASSERT, because gtest's ASSERT macros can only be used in functions
    // returning void.
    EXPECT_EQ(compress2(idat.data(), &size, raw.data(), static_cast<uLong>(raw.size()), 6), Z_OK);
    idat.resize(size);
    Bytes png{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    Bytes ihdr;
    PutBe32(ihdr, kSide);
    PutBe32(ihdr, kSide);
    // These five bytes are bit depth, colour type (3 is palette, 2 is RGB), then compression,
    // filter and interlace, all 0.
    ihdr.insert(ihdr.end(),
                {static_cast<std::uint8_t>(palette ? 8 : 16), static_cast<std::uint8_t>(palette ? 3 : 2), 0, 0, 0});
    Chunk(png, "IHDR", ihdr);
    // Colour type 3 needs a PLTE chunk, and it must come before IDAT.
    if (palette) {
        Bytes plte;
        // Entry i is three equal bytes i: a grey ramp of 256 entries, 768 bytes in all.
        for (int i = 0; i < 256; ++i) {
            plte.insert(plte.end(), 3, static_cast<std::uint8_t>(i));
        }
        Chunk(png, "PLTE", plte);
    }
    Chunk(png, "IDAT", idat);
    // IEND has no data but still carries the CRC of its type.
    Chunk(png, "IEND", {});
    return png;
}

// Without withPassword the environment holds no QUILLMERE_PASSWORD. A refusal that names the
// picture then shows the picture check ran before any password was needed.
test::CliResult HideStealth(const std::string& from, const std::string& to, bool withPassword)
{
    test::CliEnv env;
    if (withPassword) {
        env.push_back({"QUILLMERE_PASSWORD", kPassword});
    }
    return test::CallCli({"hide", from, "-o", to, "--message", "s", "--text", "t", "--stealth"}, {}, env);
}

// Refused before any password: none is given, and the refusal is the picture's, not the missing password's.
TEST(StealthDomainCli, PicturesRefusedBeforeThePassword)
{
    test::CliTempDir dir;
    ASSERT_TRUE(test::WriteIndexedPicture(dir.File("indexed.bmp"), 256, 256));
    ASSERT_TRUE(test::WriteBytes(dir.File("palette.png"), NoisePng(true)));
    ASSERT_TRUE(test::WriteBytes(dir.File("deep.png"), NoisePng(false)));
    struct Case
    {
        const char* name;
        std::string from;
        std::string to;
        const char* reason;
    };
    // The 16-bit PNG is only paired with a BMP output; a PNG output of it is not tested here.
    const Case cases[] = {
        {"palette BMP", dir.File("indexed.bmp"), dir.File("out.bmp"), "palette picture"},
        {"palette PNG", dir.File("palette.png"), dir.File("out.png"), "palette picture"},
        {"16-bit PNG to BMP", dir.File("deep.png"), dir.File("out.bmp"), "16-bit picture"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto refused = HideStealth(c.from, c.to, false);
        // Exit status 1 is the refusal status. It must name the picture's reason, never the
        // missing password, and must leave no output file.
        EXPECT_EQ(refused.exitCode, 1);
        EXPECT_NE(refused.err.find(c.reason), std::string::npos) << refused.err;
        EXPECT_EQ(refused.err.find("no password given"), std::string::npos) << refused.err;
        EXPECT_FALSE(test::ReadText(c.to).has_value());
    }
    // info tells no stealth room in a palette picture.
    const auto info = test::CallCli({"info", dir.File("palette.png"), "--json"});
    // info runs without a password and still reports on the picture.
    ASSERT_EQ(info.exitCode, 0) << info.err;
    const auto parsed = test::ParseJson(info.out);
    ASSERT_TRUE(parsed.has_value()) << info.out;
    // A palette PNG offers no stealth room at all, not merely a small amount.
    EXPECT_EQ((*parsed)["stealth_capacity"].number, 0.0);
}

TEST(StealthDomainCli, GreyPictureStaysGrey)
{
    test::CliTempDir dir;
    // 256 × 256 pixels of 3 bytes is 196608 bytes, laid out as the BMP's pixel data will be.
    std::vector<std::uint8_t> pixels(std::size_t{kSide} * kSide * 3);
    std::uint32_t state = 99;
    for (std::size_t p = 0; p < pixels.size(); p += 3) {
        state = state * 1664525U + 1013904223U;
        // All three channels get the same noise byte, so every pixel starts grey.
        pixels[p] = pixels[p + 1] = pixels[p + 2] = static_cast<std::uint8_t>(state >> 24);
    }
    // A 24-bit BMP: 54 bytes of headers, then the rows bottom-up (768 bytes each, no padding).
    Bytes bmp{'B', 'M'};
    // BMP header fields are little-endian, least significant byte first.
    const auto le32 = [&bmp](std::uint32_t v) {
        for (int shift = 0; shift < 32; shift += 8) {
            bmp.push_back(static_cast<std::uint8_t>(v >> shift));
        }
    };
    // File size: 54 + 196608 = 196662 bytes.
    le32(54 + static_cast<std::uint32_t>(pixels.size()));
    // Two reserved 16-bit fields, both zero.
    le32(0);
    // Pixel data starts after the 14-byte file header and the 40-byte info header.
    le32(54);
    le32(40);
    // A positive height means the rows run bottom-up.
    le32(kSide);
    le32(kSide);
    // Planes (1) in the low 16 bits and bit count (24) in the high 16 bits: two 16-bit fields
    // packed into one write.
    le32(1 | (24U << 16));
    // Compression, image size, two resolutions, colours used and important colours, all zero. This
    // brings the headers to exactly 54 bytes.
    for (int i = 0; i < 6; ++i) {
        le32(0);
    }
    // 256 × 3 = 768 is a multiple of 4, so the rows need no padding bytes.
    bmp.insert(bmp.end(), pixels.begin(), pixels.end());
    ASSERT_TRUE(test::WriteBytes(dir.File("grey.bmp"), bmp));
    const auto hidden = HideStealth(dir.File("grey.bmp"), dir.File("out.bmp"), true);
    ASSERT_EQ(hidden.exitCode, 0) << hidden.err;

    CCarrier out;
    ASSERT_TRUE(out.LoadBitmapFile(dir.File("out.bmp")));
    const std::uint8_t* b = out.Buffer();
    std::size_t changed = 0;
    // The output buffer is compared index by index with the pixels written in, three bytes to a
    // pixel.
    for (std::size_t at = 0; at < out.BufferSize(); at += 3) {
        // Hiding must not split a grey pixel into unequal channels.
        ASSERT_TRUE(b[at] == b[at + 1] && b[at] == b[at + 2]) << "pixel " << at / 3;
        changed += b[at] != pixels[at] ? 1 : 0;
    }
    // At least one pixel must differ from the cover, so something was really embedded.
    EXPECT_GT(changed, 0U);
    const auto listed =
        test::CallCli({"list", dir.File("out.bmp"), "--json"}, {}, test::CliEnv{{"QUILLMERE_PASSWORD", kPassword}});
    ASSERT_EQ(listed.exitCode, 0) << listed.err;
    const auto parsed = test::ParseJson(listed.out);
    ASSERT_TRUE(parsed.has_value()) << listed.out;
    // The hidden item is found again under the same password, and there is exactly one.
    EXPECT_EQ((*parsed)["items"].array.size(), 1U);
}

} // namespace
} // namespace quillmere
