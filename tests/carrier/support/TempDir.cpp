#include "tests/carrier/support/TempDir.h"

#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <iterator>
#include <random>

namespace quillmere::test {

namespace {

std::string SafeName(std::string name)
{
    for (char& c : name) {
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-';
        if (!plain) {
            c = '_';
        }
    }
    return name;
}

} // namespace

TempDir::TempDir()
{
    static std::atomic<unsigned> counter{0};
    // A random tag per process keeps parallel test programs apart.
    static const unsigned processTag = std::random_device{}();
    std::string name = "quillmere-";
    if (const auto* info = ::testing::UnitTest::GetInstance()->current_test_info()) {
        name += SafeName(std::string(info->test_suite_name()) + "-" + info->name()) + "-";
    }
    name += std::to_string(processTag) + "-" + std::to_string(counter++);
    m_path = std::filesystem::temp_directory_path() / name;
    std::filesystem::remove_all(m_path);
    std::filesystem::create_directories(m_path);
}

TempDir::~TempDir()
{
    std::error_code ignored;
    std::filesystem::remove_all(m_path, ignored);
}

std::string TempDir::File(const std::string& name) const
{
    return (m_path / name).string();
}

std::string TempDir::Write(const std::string& name, const Bytes& bytes) const
{
    const std::string path = File(name);
    EXPECT_TRUE(WriteFileBytes(path, bytes)) << path;
    return path;
}

bool WriteFileBytes(const std::string& path, const Bytes& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out.flush());
}

Bytes ReadFileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return {};
    }
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

} // namespace quillmere::test
