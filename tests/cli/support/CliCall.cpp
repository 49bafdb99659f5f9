#include "tests/cli/support/CliRunner.h"

#include "cli/CliApp.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <optional>
#include <sstream>

namespace quillmere::test {

namespace {

// Sets an environment variable until the object goes (for TZ, which the tool reads through the C library).
class CScopedVariable
{
public:
    CScopedVariable(const char* name, const std::string& value) : m_name(name)
    {
        if (const char* old = std::getenv(name)) {
            m_old = old;
        }
        setenv(name, value.c_str(), 1);
        tzset();
    }
    ~CScopedVariable()
    {
        if (m_old) {
            setenv(m_name, m_old->c_str(), 1);
        } else {
            unsetenv(m_name);
        }
        tzset();
    }
    CScopedVariable(const CScopedVariable&) = delete;
    CScopedVariable& operator=(const CScopedVariable&) = delete;

private:
    const char* m_name;
    std::optional<std::string> m_old;
};

// The current folder, changed until the object goes.
class CScopedFolder
{
public:
    explicit CScopedFolder(const std::string& folder)
    {
        if (!folder.empty()) {
            m_old = std::filesystem::current_path();
            std::filesystem::current_path(folder);
        }
    }
    ~CScopedFolder()
    {
        if (!m_old.empty()) {
            std::error_code ignored;
            std::filesystem::current_path(m_old, ignored);
        }
    }
    CScopedFolder(const CScopedFolder&) = delete;
    CScopedFolder& operator=(const CScopedFolder&) = delete;

private:
    std::filesystem::path m_old;
};

} // namespace

CliResult CallCli(const std::vector<std::string>& args, const std::string& input, const CliEnv& env,
                  const CliRunOptions& options)
{
    EXPECT_TRUE(options.addressSpaceLimit == 0 && options.userId == 0 && options.refused.empty())
        << "limits, another user and refused system calls need a process of their own (RunCli)";
    std::optional<std::string> password;
    std::optional<CScopedVariable> zone;
    for (const auto& [name, value] : env) {
        if (name == "QUILLMERE_PASSWORD") {
            password = value;
        } else if (name == "TZ") {
            zone.emplace("TZ", value);
        } else {
            ADD_FAILURE() << "the tool reads no variable " << name;
        }
    }
    std::istringstream in(input);
    std::ostringstream out;
    std::ostringstream err;
    // Sealed items at the least costs, so that the tests derive their keys in microseconds.
    CliStreams io{in, out, err, false, password ? password->c_str() : nullptr, nullptr, SEAL_MIN_COSTS};
    CliResult result;
    {
        const CScopedFolder folder(options.workingDir);
        result.exitCode = CCliApp::Run(args, io);
    }
    result.out = out.str();
    result.err = err.str();
    return result;
}

} // namespace quillmere::test
