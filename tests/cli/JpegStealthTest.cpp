// Stealth items in a JPEG from the command line: hidden, listed, extracted and
// removed through JPEG files, info's capacity counted over non-zero AC
// coefficients, --payload-limit in that measure, and the outputs refused.

#include "carrier/picture/jpeg/JpegMetadata.h"
#include "carrier/picture/jpeg/JpegReader.h"
#include "tests/cli/support/CliFixtures.h"
#include "tests/cli/support/CliRunner.h"
#include "tests/cli/support/JsonValue.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <string>
#include <vector>

namespace quillmere {
namespace {

using Env = std::vector<std::pair<std::string, std::string>>;

const std::string kPassword = "jpeg stealth cli password";
const std::string kSource = std::string(QUILLMERE_JPEG_DIR) + "/stealth-420.jpg";

class JpegStealthCliTest : public ::testing::Test
{
protected:
    test::CliResult Run(const std::vector<std::string>& args, const std::string& password = kPassword)
    {
        return test::CallCli(args, {}, Env{{"QUILLMERE_PASSWORD", password}});
    }

    test::CliResult Hide(const std::string& from, const std::string& to, const std::string& subject,
                         const std::string& text, const std::vector<std::string>& extra = {})
    {
        std::vector<std::string> args{"hide", from, "-o", to, "--message", subject, "--text", text, "--stealth"};
        args.insert(args.end(), extra.begin(), extra.end());
        return Run(args);
    }

    std::vector<test::JsonValue> Listed(const std::string& carrier, const std::string& password = kPassword)
    {
        const auto result = Run({"list", carrier, "--json"}, password);
        EXPECT_EQ(result.exitCode, 0) << result.err;
        const auto parsed = test::ParseJson(result.out);
        return parsed.has_value() ? (*parsed)["items"].array : std::vector<test::JsonValue>{};
    }

    std::uint64_t StealthCapacity(const std::string& carrier)
    {
        const auto result = Run({"info", carrier, "--json"});
        EXPECT_EQ(result.exitCode, 0) << result.err;
        const auto parsed = test::ParseJson(result.out);
        return parsed.has_value() ? static_cast<std::uint64_t>((*parsed)["stealth_capacity"].number) : 0;
    }

    test::CliTempDir m_dir;
};

JpegPicture Coefficients(const std::string& path)
{
    const std::string text = test::ReadText(path).value_or("");
    JpegPicture picture;
    EXPECT_EQ(ReadJpeg(reinterpret_cast<const std::uint8_t*>(text.data()), text.size(), picture), CarrierError::None)
        << path;
    return picture;
}

// Coefficients that differ, and those that differ by more than one step or at DC.
std::pair<std::size_t, std::size_t> Changes(const JpegPicture& a, const JpegPicture& b)
{
    std::size_t changed = 0;
    std::size_t wrong = 0;
    for (std::size_t c = 0; c < a.components.size(); ++c) {
        for (std::uint32_t row = 0; row < a.components[c].heightInBlocks; ++row) {
            for (std::uint32_t column = 0; column < a.components[c].widthInBlocks; ++column) {
                for (std::size_t k = 0; k < 64; ++k) {
                    const int step = b.components[c].Block(row, column)[k] - a.components[c].Block(row, column)[k];
                    changed += step != 0 ? 1 : 0;
                    wrong += std::abs(step) > 1 || (k == 0 && step != 0) ? 1 : 0;
                }
            }
        }
    }
    return {changed, wrong};
}

TEST_F(JpegStealthCliTest, ItemsTravelThroughJpegFiles)
{
    const std::string out = m_dir.File("s.jpg");
    auto result = Hide(kSource, out, "first", "one");
    ASSERT_EQ(result.exitCode, 0) << result.err;
    const auto [changed, wrong] = Changes(Coefficients(kSource), Coefficients(out));
    EXPECT_GT(changed, 0U);
    EXPECT_EQ(wrong, 0U);
    ASSERT_TRUE(test::WriteText(m_dir.File("note.txt"), "two"));
    result = Run({"hide", out, "-o", out, "--file", m_dir.File("note.txt"), "--stealth"});
    ASSERT_EQ(result.exitCode, 0) << result.err;

    EXPECT_NE(Run({"info", out}).out.find("Format:         JPEG"), std::string::npos);

    const auto items = Listed(out);
    ASSERT_EQ(items.size(), 2U);
    EXPECT_EQ(items[0]["title"].text, "first");
    EXPECT_EQ(items[0]["protection"].text, "stealth");
    EXPECT_EQ(items[1]["title"].text, "note.txt");
    EXPECT_TRUE(Listed(out, "another password entirely").empty());
    result = Run({"extract", out, "--item", "1", "-o", "-"});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.out, "two");

    const std::string removed = m_dir.File("r.JPEG");
    result = Run({"remove", out, "--item", "0", "-o", removed});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    const auto rest = Listed(removed);
    ASSERT_EQ(rest.size(), 1U);
    EXPECT_EQ(rest[0]["title"].text, "note.txt");
    result = Run({"remove", removed, "--item", "0", "-o", removed});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_TRUE(Listed(removed).empty());
}

// A photo that records where it was taken keeps its location (and all its
// metadata), said on standard error; --strip-location removes the location.
TEST_F(JpegStealthCliTest, LocationIsPointedOutAndRemovedOnlyWhenAsked)
{
    const std::string source = test::ReadText(kSource).value_or("");
    const JpegPicture tagged = Coefficients(std::string(QUILLMERE_JPEG_DIR) + "/metadata.jpg");
    const std::vector<std::uint8_t>& exif = tagged.markers.at(0).data;
    ASSERT_TRUE(ExifRecordsLocation(exif));
    std::string photo = source.substr(0, 2) + "\xFF\xE1";
    photo += static_cast<char>((exif.size() + 2) >> 8);
    photo += static_cast<char>((exif.size() + 2) & 0xFF);
    photo.append(exif.begin(), exif.end());
    photo += source.substr(2);
    const std::string path = m_dir.File("photo.jpg");
    ASSERT_TRUE(test::WriteText(path, photo));

    const std::string kept = m_dir.File("kept.jpg");
    auto result = Hide(path, kept, "s", "where");
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_NE(result.err.find("note: " + path + " records where it was taken (GPS); --strip-location removes it"),
              std::string::npos)
        << result.err;
    EXPECT_TRUE(JpegRecordsLocation(Coefficients(kept)));
    EXPECT_EQ(Coefficients(kept).markers.at(0).data, exif);

    const std::string nowhere = m_dir.File("nowhere.jpg");
    result = Hide(path, nowhere, "s", "where", {"--strip-location"});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.err.find("note:"), std::string::npos) << result.err;
    EXPECT_FALSE(JpegRecordsLocation(Coefficients(nowhere)));
    EXPECT_EQ(Coefficients(nowhere).markers.at(0).data.size(), exif.size());
    ASSERT_EQ(Listed(nowhere).size(), 1u);
}

TEST_F(JpegStealthCliTest, CapacityAndLimitCountNonZeroAcCoefficients)
{
    const std::uint64_t capacity = StealthCapacity(kSource);
    ASSERT_GT(capacity, 100U);
    const auto text = Run({"info", kSource});
    EXPECT_NE(text.out.find("Stealth space:  " + std::to_string(capacity) + " bytes"), std::string::npos) << text.out;

    // Incompressible, a little over the default room: refused there, taken at a higher limit with a warning.
    std::mt19937 rng(5);
    std::string noise(capacity + 20, '\0');
    for (char& c : noise) {
        c = static_cast<char>('!' + rng() % 90);
    }
    auto result = Hide(kSource, m_dir.File("full.jpg"), "s", noise);
    EXPECT_EQ(result.exitCode, 3) << result.err;
    EXPECT_FALSE(test::ReadText(m_dir.File("full.jpg")).has_value());
    result = Hide(kSource, m_dir.File("full.jpg"), "s", noise, {"--payload-limit", "0.2"});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_NE(result.err.find("bits per non-zero AC coefficient makes the stealth items easier to detect"),
              std::string::npos)
        << result.err;
    result = Run({"extract", m_dir.File("full.jpg"), "--item", "0", "-o", "-"});
    EXPECT_EQ(result.out, noise);
}

TEST_F(JpegStealthCliTest, OutputsThatWouldLoseTheItemsAreRefused)
{
    ASSERT_TRUE(test::WritePicture(m_dir.File("plain.bmp"), 128, 96));
    ASSERT_EQ(Hide(kSource, m_dir.File("s.jpg"), "first", "one").exitCode, 0);
    struct Case
    {
        std::vector<std::string> args;
        const char* says;
    };
    const Case cases[] = {
        {{"hide", kSource, "-o", m_dir.File("out.png"), "--message", "s", "--stealth"},
         "stealth items in a JPEG picture are kept only when it is saved as JPEG"},
        {{"remove", m_dir.File("s.jpg"), "--item", "0", "-o", m_dir.File("out.bmp")},
         "stealth items in a JPEG picture are kept only when it is saved as JPEG"},
        {{"hide", m_dir.File("plain.bmp"), "-o", m_dir.File("out.jpg"), "--message", "s", "--stealth"},
         "cannot be saved as JPEG"},
        {{"remove", m_dir.File("plain.bmp"), "--item", "0", "-o", m_dir.File("out.jpg")}, "cannot be saved as JPEG"},
    };
    for (const Case& c : cases) {
        // Refused once the picture is loaded, before a password is asked.
        const auto refused = test::CallCli(c.args);
        EXPECT_EQ(refused.exitCode, 1) << c.args[0] << " " << c.args[3];
        EXPECT_NE(refused.err.find(c.says), std::string::npos) << refused.err;
        EXPECT_EQ(refused.err.find("no password given"), std::string::npos) << refused.err;
    }
    for (const char* name : {"out.png", "out.bmp", "out.jpg"}) {
        EXPECT_FALSE(test::ReadText(m_dir.File(name)).has_value()) << name;
    }
}

} // namespace
} // namespace quillmere
