#pragma once

#include "tests/carrier/support/BmpFixture.h"

#include <filesystem>
#include <string>

namespace quillmere::test {

// A fresh folder under the system temp folder, named after the running test
// and removed with everything in it when the object goes.
class TempDir
{
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    [[nodiscard]] const std::filesystem::path& Path() const { return m_path; }
    // Path of `name` inside the folder (the file is not created).
    [[nodiscard]] std::string File(const std::string& name) const;
    // Writes `bytes` to `name` inside the folder and returns its path.
    std::string Write(const std::string& name, const Bytes& bytes) const;

private:
    std::filesystem::path m_path;
};

// Whole-file helpers; ReadFileBytes gives an empty vector if the file cannot be read.
[[nodiscard]] bool WriteFileBytes(const std::string& path, const Bytes& bytes);
[[nodiscard]] Bytes ReadFileBytes(const std::string& path);

} // namespace quillmere::test
