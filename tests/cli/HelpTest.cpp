#include "tests/cli/support/CliRunner.h"

#include <gtest/gtest.h>

#include <cctype>
#include <sstream>
#include <string>
#include <vector>

namespace quillmere {
namespace {

// The command names of the overview's "commands:" block ("  NAME USAGE").
std::vector<std::string> Commands(const std::string& overview)
{
    std::vector<std::string> names;
    std::istringstream lines(overview);
    std::string line;
    bool inBlock = false;
    while (std::getline(lines, line)) {
        if (line == "commands:") {
            inBlock = true;
        } else if (line.empty()) {
            inBlock = false;
        } else if (inBlock && line.rfind("  ", 0) == 0 && line[2] != ' ') {
            names.push_back(line.substr(2, line.find(' ', 2) - 2));
        }
    }
    return names;
}

struct DescribedOption
{
    std::string name;
    bool takesValue;
};

// The options of a command's help ("  --name VALUE   text", "  -h, --help   text").
std::vector<DescribedOption> Options(const std::string& help)
{
    std::vector<DescribedOption> options;
    const std::size_t block = help.find("\noptions:\n");
    std::istringstream lines(block == std::string::npos ? std::string() : help.substr(block));
    std::string line;
    while (std::getline(lines, line)) {
        if (line.rfind("  -", 0) != 0) {
            continue;
        }
        std::istringstream words(line);
        std::string name;
        std::string next;
        words >> name >> next;
        if (name.back() == ',') { // "-h, --help"
            continue;
        }
        options.push_back({name, !next.empty() && std::isupper(static_cast<unsigned char>(next[0]))});
    }
    return options;
}

TEST(CliHelpTextTest, EveryCommandDescribesOptionsItAccepts)
{
    const auto overview = test::CallCli({"--help"});
    ASSERT_EQ(overview.exitCode, 0);
    const std::vector<std::string> commands = Commands(overview.out);
    ASSERT_GE(commands.size(), 5U) << overview.out;
    test::CliRunOptions noTerminal;
    noTerminal.newSession = true;
    for (const std::string& command : commands) {
        const auto help = test::CallCli({command, "--help"});
        EXPECT_EQ(help.exitCode, 0) << command;
        const std::vector<DescribedOption> options = Options(help.out);
        EXPECT_FALSE(options.empty()) << command << " --help describes no option:\n" << help.out;

        // An option the command does not take is refused by name; each described one is not.
        const auto unknown = test::CallCli({command, "missing.bmp", "--no-such-option"}, {}, {}, noTerminal);
        EXPECT_EQ(unknown.exitCode, 1) << command;
        EXPECT_NE(unknown.err.find("unknown option"), std::string::npos) << unknown.err;
        for (const DescribedOption& option : options) {
            std::vector<std::string> args{command, "missing.bmp", option.name};
            if (option.takesValue) {
                args.emplace_back("1");
            }
            const auto result = test::CallCli(args, {}, {}, noTerminal);
            EXPECT_NE(result.exitCode, -1) << command << ' ' << option.name;
            EXPECT_EQ(result.err.find("unknown option"), std::string::npos)
                << command << ' ' << option.name << ": " << result.err;
            EXPECT_EQ(result.err.find("needs a value"), std::string::npos)
                << command << ' ' << option.name << ": " << result.err;
        }
    }
}

} // namespace
} // namespace quillmere
