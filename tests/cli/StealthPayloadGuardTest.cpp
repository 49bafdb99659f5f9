// What keeps a stealth payload whole from the command line, in pixels and in
// a JPEG: a classic or sealed hide under the payload's password is refused
// before anything is written, and removing an item from a payload hidden at a
// higher limit than the default keeps the rest, or, where the rest cannot be
// hidden again, fails without writing anything.

#include "carrier/Carrier.h"
#include "tests/cli/support/CliFixtures.h"
#include "tests/cli/support/CliRunner.h"
#include "tests/cli/support/JsonValue.h"
#include "tests/common/StealthThatCannotShrink.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace quillmere {
namespace {

using Env = std::vector<std::pair<std::string, std::string>>;

// Short enough for a classic item (at most 15 bytes), long enough for a stealth payload (at least 8).
const std::string kPassword = "guard pass 1234";
const std::string kJpegCover = std::string(QUILLMERE_JPEG_DIR) + "/stealth-420.jpg";

class StealthPayloadGuardTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(test::WritePngPicture(m_dir.File("plain.png"), 200, 150)); }

    test::CliResult Run(const std::vector<std::string>& args, const std::string& password = kPassword)
    {
        return test::CallCli(args, {}, Env{{"QUILLMERE_PASSWORD", password}});
    }

    std::vector<std::string> Titles(const std::string& carrier)
    {
        const auto result = Run({"list", carrier, "--json"});
        EXPECT_EQ(result.exitCode, 0) << result.err;
        const auto parsed = test::ParseJson(result.out);
        std::vector<std::string> titles;
        if (parsed.has_value()) {
            for (const test::JsonValue& item : (*parsed)["items"].array) {
                titles.push_back(item["title"].text);
            }
        }
        return titles;
    }

    std::uint64_t StealthCapacity(const std::string& carrier)
    {
        const auto result = Run({"info", carrier, "--json"});
        EXPECT_EQ(result.exitCode, 0) << result.err;
        const auto parsed = test::ParseJson(result.out);
        return parsed.has_value() ? static_cast<std::uint64_t>((*parsed)["stealth_capacity"].number) : 0;
    }

    // A file of `size` random bytes: nothing for compression to take.
    std::string RandomFile(const std::string& name, std::size_t size, std::uint32_t seed)
    {
        std::mt19937 rng(seed);
        std::string bytes(size, '\0');
        for (char& c : bytes) {
            c = static_cast<char>(rng());
        }
        EXPECT_TRUE(test::WriteText(m_dir.File(name), bytes));
        return bytes;
    }

    test::CliTempDir m_dir;
};

TEST_F(StealthPayloadGuardTest, ClassicOrSealedHideUnderThePayloadsPasswordIsRefused)
{
    const std::string png = m_dir.File("st.png");
    const std::string jpg = m_dir.File("st.jpg");
    for (const auto& [from, to] : {std::pair{m_dir.File("plain.png"), png}, std::pair{kJpegCover, jpg}}) {
        const auto result = Run({"hide", from, "-o", to, "--message", "s", "--text", "stealth", "--stealth"});
        ASSERT_EQ(result.exitCode, 0) << result.err;
    }
    struct Case
    {
        const char* name;
        std::string cover;
        std::string out;
        std::vector<std::string> extra;
    };
    const Case cases[] = {
        {"classic into a copy", png, m_dir.File("out.png"), {}},
        {"sealed into a copy", png, m_dir.File("out.png"), {"--seal"}},
        {"classic in place", png, png, {}},
        {"sealed in place", png, png, {"--seal"}},
        {"classic from a JPEG", jpg, m_dir.File("out.png"), {}},
        {"sealed from a JPEG", jpg, m_dir.File("out.bmp"), {"--seal"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto before = test::ReadText(c.cover);
        std::vector<std::string> args{"hide", c.cover, "-o", c.out, "--message", "c", "--text", "x"};
        args.insert(args.end(), c.extra.begin(), c.extra.end());
        const auto result = Run(args);
        EXPECT_EQ(result.exitCode, 1) << result.err;
        EXPECT_NE(result.err.find("a stealth payload is unlocked: classic or sealed items would give it away"),
                  std::string::npos)
            << result.err;
        EXPECT_EQ(test::ReadText(c.cover), before);
        if (c.out != c.cover) {
            EXPECT_FALSE(test::ReadText(c.out).has_value());
        }
        EXPECT_EQ(Titles(c.cover), std::vector<std::string>{"s"});
    }
    // Under another password the payload stays unseen, and a classic item takes the picture.
    const auto result =
        Run({"hide", png, "-o", m_dir.File("other.png"), "--message", "c", "--text", "x"}, "other pass 123");
    EXPECT_EQ(result.exitCode, 0) << result.err;
}

TEST_F(StealthPayloadGuardTest, RemoveKeepsTheRestOfAPayloadHiddenAtAHigherLimit)
{
    struct Case
    {
        const char* name;
        std::string cover;
        const char* extension;
    };
    const Case cases[] = {
        {"pixels", m_dir.File("plain.png"), ".png"},
        {"jpeg", kJpegCover, ".jpg"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each item alone is more than the default limit holds.
        const std::uint64_t atDefault = StealthCapacity(c.cover);
        ASSERT_GT(atDefault, 100U);
        const std::string first = RandomFile("f1", atDefault * 3 / 2, 1);
        const std::string second = RandomFile("f2", atDefault * 3 / 2, 2);
        const std::string s1 = m_dir.File(std::string("s1") + c.extension);
        const std::string s2 = m_dir.File(std::string("s2") + c.extension);
        const std::string s3 = m_dir.File(std::string("s3") + c.extension);
        auto result = Run({"hide", c.cover, "-o", s1, "--file", m_dir.File("f1"), "--stealth", "--payload-limit", "1"});
        ASSERT_EQ(result.exitCode, 0) << result.err;
        result = Run({"hide", s1, "-o", s2, "--file", m_dir.File("f2"), "--stealth", "--payload-limit", "1"});
        ASSERT_EQ(result.exitCode, 0) << result.err;
        ASSERT_EQ(Titles(s2), (std::vector<std::string>{"f1", "f2"}));

        result = Run({"remove", s2, "--item", "0", "-o", s3});
        ASSERT_EQ(result.exitCode, 0) << result.err;
        EXPECT_EQ(Titles(s3), std::vector<std::string>{"f2"});
        result = Run({"extract", s3, "--item", "0", "-o", "-"});
        ASSERT_EQ(result.exitCode, 0) << result.err;
        EXPECT_TRUE(result.out == second) << "the remaining item's content differs";
    }
}

// A payload in a picture whose room is nothing now: hidden below the
// carrier's own check (as an earlier version could) where too few bytes may
// change to count as room. Removing one of its items must hide the other
// again, which the picture does not allow.
TEST_F(StealthPayloadGuardTest, RemoveThatCannotHideTheRestAgainWritesNothing)
{
    const std::string st = m_dir.File("st.bmp");
    ASSERT_TRUE(test::WriteStealthThatCannotShrink(st, kPassword));
    ASSERT_EQ(Titles(st), (std::vector<std::string>{"a", "b"}));

    const auto before = test::ReadText(st);
    for (const std::string& out : {m_dir.File("out.bmp"), st}) {
        const auto result = Run({"remove", st, "--item", "0", "-o", out});
        EXPECT_EQ(result.exitCode, 3) << result.err;
        EXPECT_NE(result.err.find("cannot remove item 0"), std::string::npos) << result.err;
        EXPECT_TRUE(test::ReadText(st) == before) << "the carrier changed";
    }
    EXPECT_FALSE(test::ReadText(m_dir.File("out.bmp")).has_value());
}

} // namespace
} // namespace quillmere
