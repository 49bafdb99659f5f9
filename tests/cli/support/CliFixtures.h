#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace quillmere {
class CCarrier;
}

namespace quillmere::test {

// A fresh folder for one test, removed with its contents at the end.
class CliTempDir
{
public:
    CliTempDir();
    ~CliTempDir();
    CliTempDir(const CliTempDir&) = delete;
    CliTempDir& operator=(const CliTempDir&) = delete;

    [[nodiscard]] std::string File(const std::string& name) const { return (m_path / name).string(); }
    [[nodiscard]] const std::filesystem::path& Path() const { return m_path; }

private:
    std::filesystem::path m_path;
};

// Writes a 24-bit picture with a deterministic pattern of pixels.
[[nodiscard]] bool WritePicture(const std::string& path, std::int32_t width, std::int32_t height,
                                std::uint32_t seed = 1);

// Writes a 24-bit picture of one colour.
[[nodiscard]] bool WriteFlatPicture(const std::string& path, std::int32_t width, std::int32_t height);

// Writes an 8-bit RGB PNG with the same pattern of pixels as WritePicture,
// or an RGBA one (alpha rising along each row) when `transparent`.
[[nodiscard]] bool WritePngPicture(const std::string& path, std::int32_t width, std::int32_t height,
                                   bool transparent = false, std::uint32_t seed = 1);

// Writes an 8-bit picture (4-entry colour table, or RLE8-compressed header when `rle`).
[[nodiscard]] bool WriteIndexedPicture(const std::string& path, std::int32_t width, std::int32_t height,
                                       bool rle = false);

// Writes the headers of a 1-bit picture of that size and extends the file to
// its full length without writing the rows: a sparse file of a few KB on disk.
[[nodiscard]] bool WriteSparseMonoPicture(const std::string& path, std::int32_t width, std::int32_t height);

[[nodiscard]] bool WriteBytes(const std::string& path, const std::vector<std::uint8_t>& bytes);
[[nodiscard]] bool WriteText(const std::string& path, const std::string& text);
// The file's whole contents; nullopt when it cannot be read.
[[nodiscard]] std::optional<std::string> ReadText(const std::string& path);

// Rewrites the stored flags and time of item `index` in the carrier's hidden
// bytes, as someone forging a carrier could; saving makes the change stick.
void ForgeItemHeader(CCarrier& carrier, std::uint32_t index, std::uint32_t flags, std::uint32_t time);

} // namespace quillmere::test
