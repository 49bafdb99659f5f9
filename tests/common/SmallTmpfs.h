#pragma once

// A 64 KiB tmpfs mounted on a folder for the life of the object, so that tests
// can meet a full disk for real. Mounting needs root; without it Mounted() is
// false and the test skips.

#include <sys/mount.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <system_error>

namespace quillmere::test {

class SmallTmpfs
{
public:
    explicit SmallTmpfs(std::string mountPoint) : m_strPath(std::move(mountPoint))
    {
        std::error_code ec;
        std::filesystem::create_directory(m_strPath, ec);
        m_bMounted = geteuid() == 0 && mount("tmpfs", m_strPath.c_str(), "tmpfs", 0, "size=64k") == 0;
    }
    ~SmallTmpfs()
    {
        if (m_bMounted) {
            umount2(m_strPath.c_str(), MNT_DETACH);
        }
    }
    SmallTmpfs(const SmallTmpfs&) = delete;
    SmallTmpfs& operator=(const SmallTmpfs&) = delete;

    [[nodiscard]] bool Mounted() const { return m_bMounted; }
    [[nodiscard]] const std::string& Path() const { return m_strPath; }

private:
    std::string m_strPath;
    bool m_bMounted = false;
};

} // namespace quillmere::test
