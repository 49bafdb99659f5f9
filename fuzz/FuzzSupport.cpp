#include "fuzz/FuzzSupport.h"

#include "crypto/Md5.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <system_error>
#include <unistd.h>

namespace quillmere::fuzz {

std::uint8_t CInputReader::Byte()
{
    return m_nPos < m_nSize ? m_pData[m_nPos++] : 0;
}

std::uint32_t CInputReader::Int32()
{
    std::uint32_t value = 0;
    for (int i = 0; i < 4; ++i) {
        value |= static_cast<std::uint32_t>(Byte()) << (8 * i);
    }
    return value;
}

std::vector<std::uint8_t> CInputReader::Bytes(std::size_t maxCount)
{
    const std::size_t count = maxCount < Remaining() ? maxCount : Remaining();
    std::vector<std::uint8_t> bytes(m_pData + m_nPos, m_pData + m_nPos + count);
    m_nPos += count;
    return bytes;
}

std::string CInputReader::Text(std::size_t maxLength)
{
    const std::size_t length = Byte() % (maxLength + 1);
    const std::vector<std::uint8_t> bytes = Bytes(length);
    return std::string(bytes.begin(), bytes.end());
}

namespace {

class CScratchFiles
{
public:
    ~CScratchFiles()
    {
        for (const auto& entry : m_paths) {
            std::error_code ignored;
            std::filesystem::remove(entry.second, ignored);
        }
    }
    std::map<std::string, std::string, std::less<>> m_paths;
};

std::filesystem::path ScratchFolder()
{
    std::error_code ec;
    if (std::filesystem::is_directory("/dev/shm", ec)) {
        return "/dev/shm";
    }
    return std::filesystem::temp_directory_path(ec);
}

void PutLe16(std::vector<std::uint8_t>& out, std::size_t at, std::uint32_t value)
{
    out[at] = static_cast<std::uint8_t>(value);
    out[at + 1] = static_cast<std::uint8_t>(value >> 8);
}

void PutLe32(std::vector<std::uint8_t>& out, std::size_t at, std::uint32_t value)
{
    PutLe16(out, at, value & 0xFFFF);
    PutLe16(out, at + 2, value >> 16);
}

} // namespace

const std::string& ScratchPath(std::string_view tag)
{
    static CScratchFiles files;
    auto found = files.m_paths.find(tag);
    if (found == files.m_paths.end()) {
        const std::string name = "quillmere-fuzz-" + std::to_string(getpid()) + "-" + std::string(tag) + ".bmp";
        found = files.m_paths.emplace(std::string(tag), (ScratchFolder() / name).string()).first;
    }
    return found->second;
}

bool WriteWholeFile(const std::string& path, const std::uint8_t* data, std::size_t size)
{
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) {
        return false;
    }
    const bool written = size == 0 || std::fwrite(data, 1, size, file) == size;
    return std::fclose(file) == 0 && written;
}

bool ReadWholeFile(const std::string& path, std::vector<std::uint8_t>& data)
{
    std::error_code ec;
    const auto size = std::filesystem::file_size(path, ec);
    if (ec) {
        return false;
    }
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) {
        return false;
    }
    data.resize(size);
    const bool read = size == 0 || std::fread(data.data(), 1, size, file) == size;
    std::fclose(file);
    return read;
}

std::vector<std::uint8_t> MakeBmp24(std::int32_t width, std::int32_t height, const std::uint8_t* pixels,
                                    std::uint8_t padding)
{
    const std::size_t rowBytes = static_cast<std::size_t>(width) * 3;
    const std::size_t stride = (rowBytes + 3) / 4 * 4;
    const std::size_t imageSize = stride * static_cast<std::size_t>(height);
    std::vector<std::uint8_t> file(54 + imageSize, padding);
    file[0] = 'B';
    file[1] = 'M';
    PutLe32(file, 2, static_cast<std::uint32_t>(file.size()));
    PutLe32(file, 6, 0);
    PutLe32(file, 10, 54);
    PutLe32(file, 14, 40);
    PutLe32(file, 18, static_cast<std::uint32_t>(width));
    PutLe32(file, 22, static_cast<std::uint32_t>(height));
    PutLe16(file, 26, 1);
    PutLe16(file, 28, 24);
    PutLe32(file, 30, 0);
    PutLe32(file, 34, static_cast<std::uint32_t>(imageSize));
    PutLe32(file, 38, 2835);
    PutLe32(file, 42, 2835);
    PutLe32(file, 46, 0);
    PutLe32(file, 50, 0);
    for (std::int32_t row = 0; row < height; ++row) {
        const std::uint8_t* source = pixels + rowBytes * static_cast<std::size_t>(row);
        std::copy(source, source + rowBytes, file.begin() + 54 + static_cast<std::ptrdiff_t>(stride * row));
    }
    return file;
}

void SealDigest(std::uint8_t* buffer, std::size_t size)
{
    Md5Digest digest{};
    Check(size >= 64 && ComputeMd5(buffer + 64, size - 64, digest), "MD5 of the pixel buffer failed");
    for (std::size_t i = 0; i < digest.size(); ++i) {
        for (std::size_t pair = 0; pair < 4; ++pair) {
            std::uint8_t& target = buffer[4 * i + pair];
            target = static_cast<std::uint8_t>((target & 0xFC) | ((digest[i] >> (2 * pair)) & 3));
        }
    }
}

UnlockOptions CheapUnlock()
{
    UnlockOptions options;
    options.m_costLimit = {64, 64};
    options.m_nThreads = 1;
    return options;
}

void Fail(const char* what)
{
    std::fprintf(stderr, "invariant broken: %s\n", what);
    std::fflush(stderr);
    std::abort();
}

} // namespace quillmere::fuzz
