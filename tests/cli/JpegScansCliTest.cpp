// A progressive JPEG whose scans a save cannot keep: hide --stealth refuses
// it before a password is asked, while classic tools still read and convert it.

#include "tests/cli/support/CliFixtures.h"
#include "tests/cli/support/CliRunner.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quillmere {
namespace {

const std::string kSource = std::string(QUILLMERE_JPEG_DIR) + "/scans-not-kept.jpg";

TEST(JpegScansCliTest, StealthIsRefusedBeforeThePasswordAndNothingIsWritten)
{
    test::CliTempDir dir;
    const std::string out = dir.File("out.jpg");
    const auto refused = test::CallCli({"hide", kSource, "-o", out, "--message", "s", "--text", "t", "--stealth"});
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_NE(refused.err.find("scans cannot be written back as they are"), std::string::npos) << refused.err;
    EXPECT_EQ(refused.err.find("no password given"), std::string::npos) << refused.err;
    EXPECT_FALSE(test::ReadText(out).has_value());
    // The picture itself is read and written as any other.
    EXPECT_EQ(test::CallCli({"info", kSource}).exitCode, 0);
    EXPECT_EQ(test::CallCli({"convert", kSource, "-o", out}).exitCode, 0);
}

} // namespace
} // namespace quillmere
