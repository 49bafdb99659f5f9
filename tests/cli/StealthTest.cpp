// Stealth items from the command line: hide --stealth and --payload-limit,
// list, extract and remove finding them with the password, info's stealth
// capacity, and the exit statuses of refusals, a full payload and damage.

#include "carrier/Carrier.h"
#include "stego/HillCost.h"
#include "stego/StealthPayload.h"
#include "stego/UsableMask.h"
#include "tests/cli/support/CliFixtures.h"
#include "tests/cli/support/CliRunner.h"
#include "tests/cli/support/JsonValue.h"

#include <gtest/gtest.h>

#include <random>

namespace quillmere {
namespace {

using Env = std::vector<std::pair<std::string, std::string>>;

// Long enough to serve as a stealth payload's password. Each test uses it unless it passes
// another.
const std::string kPassword = "stealth cli password";

// Each test gets its own temporary directory holding a 128 × 96 plain.bmp. File names in the
// helpers are relative to that directory.
class StealthCliTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(test::WritePicture(m_dir.File("plain.bmp"), 128, 96)); }

    // The password always goes in through QUILLMERE_PASSWORD; tests pass a different one to see
    // what another password finds.
    test::CliResult Run(std::vector<std::string> args, const std::string& password = kPassword)
    {
        return test::CallCli(args, {}, Env{{"QUILLMERE_PASSWORD", password}});
    }

    // The default extra argument makes a stealth hide. Passing {} gives a classic hide, which is
    // how the classic covers are made.
    test::CliResult Hide(const std::string& from, const std::string& to, const std::string& subject,
                         const std::string& text, std::vector<std::string> extra = {"--stealth"},
                         const std::string& password = kPassword)
    {
        std::vector<std::string> args{"hide",      m_dir.File(from), "-o",     m_dir.File(to),
                                      "--message", subject,          "--text", text};
        args.insert(args.end(), extra.begin(), extra.end());
        return Run(args, password);
    }

    // Returns the items array from list --json. If the output does not parse, it records a failure
    // and returns an empty list, so the test carries on.
    std::vector<test::JsonValue> Listed(const std::string& carrier, const std::string& password = kPassword)
    {
        const auto result = Run({"list", m_dir.File(carrier), "--json"}, password);
        EXPECT_EQ(result.exitCode, 0) << result.err;
        const auto parsed = test::ParseJson(result.out);
        if (!parsed.has_value()) {
            ADD_FAILURE() << result.out;
            return {};
        }
        return (*parsed)["items"].array;
    }

    // Falls back to 0 when the JSON does not parse. The failed exit-code expectation then reports
    // why.
    std::uint64_t StealthCapacity(const std::string& carrier)
    {
        const auto result = Run({"info", m_dir.File(carrier), "--json"});
        EXPECT_EQ(result.exitCode, 0) << result.err;
        const auto parsed = test::ParseJson(result.out);
        return parsed.has_value() ? static_cast<std::uint64_t>((*parsed)["stealth_capacity"].number) : 0;
    }

    test::CliTempDir m_dir;
};

TEST_F(StealthCliTest, HiddenItemsAreListedExtractedAndRemoved)
{
    auto result = Hide("plain.bmp", "s.bmp", "first", "one");
    ASSERT_EQ(result.exitCode, 0) << result.err;
    // The second hide writes in place and adds to the payload that is already there.
    result = Hide("s.bmp", "s.bmp", "second", "two");
    ASSERT_EQ(result.exitCode, 0) << result.err;

    const auto items = Listed("s.bmp");
    ASSERT_EQ(items.size(), 2U);
    EXPECT_EQ(items[0]["title"].text, "first");
    EXPECT_EQ(items[0]["protection"].text, "stealth");
    EXPECT_EQ(items[1]["title"].text, "second");
    // The plain-text listing also marks the items as stealth.
    result = Run({"list", m_dir.File("s.bmp")});
    EXPECT_NE(result.out.find("stealth"), std::string::npos) << result.out;
    // Under a wrong password, list still exits 0 but sees no items.
    EXPECT_TRUE(Listed("s.bmp", "another password").empty());

    // Item 1 is the second one hidden; "-o -" sends its content to standard output.
    result = Run({"extract", m_dir.File("s.bmp"), "--item", "1", "-o", "-"});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.out, "two");

    // The copy loses item 0 and keeps the rest; s.bmp itself is left as it was.
    result = Run({"remove", m_dir.File("s.bmp"), "--item", "0", "-o", m_dir.File("r.bmp")});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    const auto rest = Listed("r.bmp");
    ASSERT_EQ(rest.size(), 1U);
    EXPECT_EQ(rest[0]["title"].text, "second");
    // Removing the last item in place leaves a carrier with no items.
    result = Run({"remove", m_dir.File("r.bmp"), "--item", "0", "-o", m_dir.File("r.bmp")});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_TRUE(Listed("r.bmp").empty());
}

TEST_F(StealthCliTest, InfoReportsTheStealthCapacity)
{
    const std::uint64_t capacity = StealthCapacity("plain.bmp");
    EXPECT_GT(capacity, 0U);
    const auto text = Run({"info", m_dir.File("plain.bmp")});
    // Text output shows the same figure as the JSON, after two spaces.
    EXPECT_NE(text.out.find("Stealth space:  " + std::to_string(capacity) + " bytes"), std::string::npos) << text.out;

    // Classic items make a picture recognisable: no room for stealth items there.
    const auto result = Hide("plain.bmp", "c.bmp", "classic", "x", {}, "pw");
    // Hidden under "pw" as a classic item, with no --stealth flag.
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(StealthCapacity("c.bmp"), 0U);

    // A flat picture, which hide --stealth refuses as too flat, shows no room either.
    ASSERT_TRUE(test::WriteFlatPicture(m_dir.File("flat.bmp"), 128, 96));
    EXPECT_EQ(StealthCapacity("flat.bmp"), 0U);
    EXPECT_NE(Run({"info", m_dir.File("flat.bmp")}).out.find("Stealth space:  0 bytes"), std::string::npos);
}

TEST_F(StealthCliTest, RefusalsAndTheirExitStatuses)
{
    ASSERT_EQ(Hide("plain.bmp", "c.bmp", "classic", "x", {}, "pw").exitCode, 0);
    ASSERT_EQ(Hide("plain.bmp", "s.bmp", "stealth", "x").exitCode, 0);
    ASSERT_TRUE(test::WriteFlatPicture(m_dir.File("flat.bmp"), 128, 96));
    std::mt19937 rng(3);
    // Twice the stealth capacity, in mixed-case letters, so even compressed it cannot fit.
    std::string noise(StealthCapacity("plain.bmp") * 2, '\0'); // letters: well over it even compressed
    for (char& c : noise) {
        // Two draws per character: one picks the letter, the other whether to shift it to upper
        // case by adding 'A' − 'a'.
        c = static_cast<char>('a' + rng() % 26 + (rng() % 2 ? 'A' - 'a' : 0));
    }
    struct Case
    {
        const char* name;
        const char* from;
        std::string text;
        std::vector<std::string> extra;
        int exitCode;
    };
    // Exit status 1 marks bad or clashing options and refusals. Status 3 marks a payload that does
    // not fit and a picture too flat to hide in.
    const Case cases[] = {
        {"seal and stealth", "plain.bmp", "x", {"--seal", "--stealth"}, 1},
        {"limit without stealth", "plain.bmp", "x", {"--payload-limit", "0.2"}, 1},
        {"limit zero", "plain.bmp", "x", {"--stealth", "--payload-limit", "0"}, 1},
        {"limit past one", "plain.bmp", "x", {"--stealth", "--payload-limit", "1.5"}, 1},
        {"limit not a number", "plain.bmp", "x", {"--stealth", "--payload-limit", "much"}, 1},
        {"stealth beside classic", "c.bmp", "x", {"--stealth"}, 1},
        {"over the stealth capacity", "plain.bmp", noise, {"--stealth"}, 3},
        {"too flat", "flat.bmp", "x", {"--stealth"}, 3},
    };
    // Every case writes to the same out.bmp. It stays absent only because no refusal writes
    // anything.
    for (const Case& c : cases) {
        const auto result = Hide(c.from, "out.bmp", "s", c.text, c.extra);
        EXPECT_EQ(result.exitCode, c.exitCode) << c.name << ": " << result.err;
        EXPECT_FALSE(test::ReadText(m_dir.File("out.bmp")).has_value()) << c.name;
    }
    // A stealth item under another password than the payload's replaces it, as a classic item does.
    auto result = Hide("s.bmp", "other.bmp", "new", "y", {"--stealth"}, "a different password");
    // A stealth hide under a different password replaces the old payload rather than joining it.
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_TRUE(Listed("other.bmp").empty());
    EXPECT_EQ(Listed("other.bmp", "a different password").size(), 1U);
    // A classic hide over the stealth picture also replaces its payload: kPassword finds nothing
    // afterwards.
    result = Hide("s.bmp", "classic.bmp", "c", "z", {}, "pw");
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_TRUE(Listed("classic.bmp").empty());
}

// A BMP would count fully transparent pixels as carrying the payload: stealth
// items in a transparent picture are written as PNG only.
TEST_F(StealthCliTest, TransparentPictureKeepsStealthItemsOnlyAsPng)
{
    // The fixture's last argument asks for a picture with transparency.
    ASSERT_TRUE(test::WritePngPicture(m_dir.File("t.png"), 128, 96, true));
    ASSERT_TRUE(test::WritePngPicture(m_dir.File("opaque.png"), 128, 96));
    const char* const kSays = "stealth items in a transparent picture are kept only when it is saved as PNG";

    // Refused before a password is asked.
    auto result = test::CallCli(
        {"hide", m_dir.File("t.png"), "-o", m_dir.File("out.bmp"), "--message", "s", "--text", "x", "--stealth"});
    // The same refusal as a missing password would give (status 1), but the message must be about
    // transparency.
    EXPECT_EQ(result.exitCode, 1) << result.err;
    EXPECT_NE(result.err.find(kSays), std::string::npos) << result.err;
    EXPECT_EQ(result.err.find("no password given"), std::string::npos) << result.err;

    // Items unlocked by remove: the engine refuses the BMP once it knows of them.
    ASSERT_EQ(Hide("t.png", "s.png", "first", "one").exitCode, 0);
    ASSERT_EQ(Hide("s.png", "s.png", "second", "two").exitCode, 0);
    // Here the password unlocks items first, so the refusal comes from the engine with exit status
    // 5 instead of 1.
    result = Run({"remove", m_dir.File("s.png"), "--item", "0", "-o", m_dir.File("out.bmp")});
    EXPECT_EQ(result.exitCode, 5) << result.err;
    EXPECT_NE(result.err.find(kSays), std::string::npos) << result.err;
    EXPECT_FALSE(test::ReadText(m_dir.File("out.bmp")).has_value());
    // The failed remove leaves the source with both items.
    EXPECT_EQ(Listed("s.png").size(), 2U);

    // Without transparency a BMP keeps them.
    result = Hide("opaque.png", "o.bmp", "kept", "three");
    ASSERT_EQ(result.exitCode, 0) << result.err;
    const auto items = Listed("o.bmp");
    ASSERT_EQ(items.size(), 1U);
    EXPECT_EQ(items[0]["title"].text, "kept");
}

TEST_F(StealthCliTest, PayloadLimitAboveTheDefaultWarns)
{
    // Lowercase letters only, at twice the capacity. This text does not fit at 0.1 but does fit at
    // 0.5.
    std::mt19937 rng(4);
    std::string text;
    for (std::size_t i = 0; i < StealthCapacity("plain.bmp") * 2; ++i) {
        text += static_cast<char>('a' + rng() % 26);
    }
    // At 0.1 the text does not fit (status 3), and no warning is printed.
    auto result = Hide("plain.bmp", "s.bmp", "s", text, {"--stealth", "--payload-limit", "0.1"});
    EXPECT_EQ(result.exitCode, 3) << result.err;
    EXPECT_EQ(result.err.find("warning"), std::string::npos) << result.err;
    // At 0.5 it fits, with a warning that the limit is above 0.1.
    result = Hide("plain.bmp", "s.bmp", "s", text, {"--stealth", "--payload-limit", "0.5"});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_NE(result.err.find("warning: a payload limit above 0.1"), std::string::npos) << result.err;
    result = Run({"extract", m_dir.File("s.bmp"), "--item", "0", "-o", "-"});
    // The full text comes back from the payload hidden at the higher limit.
    EXPECT_EQ(result.out, text);
}

TEST_F(StealthCliTest, DamagedPayloadIsExitSix)
{
    // Builds the payload through the engine directly, bypassing the CLI, so its contents can be
    // what the CLI would never write.
    CCarrier carrier;
    ASSERT_TRUE(carrier.LoadBitmapFile(m_dir.File("plain.bmp")));
    CUsableMask usable;
    // A mask the size of the buffer, with every byte marked usable.
    ASSERT_TRUE(usable.Reset(carrier.BufferSize(), true));
    CHillCost costs(carrier.Buffer(), PlaneLayout{128, 96, 3}, &usable, 1);
    StealthParams params;
    params.costs = SEAL_MIN_COSTS; // as the tool runs in the tests
    // Authentic under the password, but no list of items.
    const std::uint8_t plain[] = {1, 0, 0, 0, 0};
    // Hidden under kPassword, so the CLI can open it and then find its contents wrong.
    ASSERT_EQ(HideStealthPayload(carrier.Buffer(), carrier.BufferSize(), usable, costs, kPassword, plain, sizeof plain,
                                 params),
              StegoStatus::Ok);
    ASSERT_TRUE(carrier.ConvertBitmapFile(m_dir.File("damaged.bmp"), CarrierFormat::Bmp));
    // list, extract and remove all end with exit status 6 on this payload.
    for (const char* command : {"list", "extract", "remove"}) {
        std::vector<std::string> args{command, m_dir.File("damaged.bmp")};
        if (std::string(command) != "list") {
            args.insert(args.end(), {"--item", "0"});
        }
        if (std::string(command) == "remove") {
            args.insert(args.end(), {"-o", m_dir.File("out.bmp")});
        }
        const auto result = Run(args);
        EXPECT_EQ(result.exitCode, 6) << command << ": " << result.err;
    }
    // Hiding under the password replaces the damaged payload.
    const auto result = Hide("damaged.bmp", "fixed.bmp", "s", "x");
    // A new stealth hide under the same password writes a fresh payload in place of the damaged
    // one.
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(Listed("fixed.bmp").size(), 1U);
}

} // namespace
} // namespace quillmere
