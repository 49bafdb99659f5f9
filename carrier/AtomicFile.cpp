#include "carrier/AtomicFile.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <random>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quillmere {

namespace {

std::string FolderOf(const std::string& path)
{
    const std::size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) {
        return ".";
    }
    return slash == 0 ? std::string("/") : path.substr(0, slash);
}

std::string NameOf(const std::string& path)
{
    const std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Resolves a symbolic link to the file it names; false for a dangling link.
bool ResolveLink(const std::string& path, std::string& resolved)
{
    char buffer[PATH_MAX];
    if (realpath(path.c_str(), buffer) == nullptr) {
        return false;
    }
    resolved = buffer;
    return true;
}

// Opens a new file with O_EXCL so the kernel applies the umask to 0666.
int CreateUnique(const std::string& folder, const std::string& name, std::string& created)
{
    std::random_device entropy;
    std::mt19937_64 generator(entropy() ^ static_cast<std::uint64_t>(getpid()));
    static const char kDigits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
    for (int attempt = 0; attempt < 64; ++attempt) {
        std::string candidate = folder + "/." + name + ".";
        std::uint64_t bits = generator();
        for (int k = 0; k < 8; ++k) {
            candidate += kDigits[bits % 36];
            bits /= 36;
        }
        candidate += ".tmp";
        const int fd = open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) {
            created = candidate;
            return fd;
        }
        if (errno != EEXIST) {
            return -1;
        }
    }
    return -1;
}

void SyncFolder(const std::string& folder)
{
    const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        // Best effort: the data itself is already on disk.
        (void)fsync(fd);
        close(fd);
    }
}

} // namespace

CAtomicFile::~CAtomicFile()
{
    Discard();
}

CarrierError CAtomicFile::Open(const std::string& path)
{
    Discard();
    if (path.empty()) {
        return CarrierError::WriteFailed;
    }
    std::string target = path;
    struct stat info
    {};
    bool exists = false;
    if (lstat(path.c_str(), &info) == 0) {
        if (S_ISLNK(info.st_mode)) {
            if (!ResolveLink(path, target) || stat(target.c_str(), &info) != 0) {
                return CarrierError::TargetNotRegularFile;
            }
        }
        if (!S_ISREG(info.st_mode)) {
            return CarrierError::TargetNotRegularFile;
        }
        exists = true;
    } else if (errno != ENOENT) {
        return CarrierError::WriteFailed;
    }

    std::string temp;
    const int fd = CreateUnique(FolderOf(target), NameOf(target), temp);
    if (fd < 0) {
        return CarrierError::WriteFailed;
    }
    if (exists) {
        // Keep the old file's owner where we may, and its permission bits.
        if (fchown(fd, info.st_uid, info.st_gid) != 0) {
            // Not permitted for other users' files; the bits below still apply.
        }
        if (fchmod(fd, info.st_mode & 07777) != 0) {
            close(fd);
            unlink(temp.c_str());
            return CarrierError::WriteFailed;
        }
    }
    std::FILE* file = fdopen(fd, "wb");
    if (file == nullptr) {
        close(fd);
        unlink(temp.c_str());
        return CarrierError::WriteFailed;
    }
    m_strTarget = target;
    m_strTemp = temp;
    m_pFile = file;
    return CarrierError::None;
}

CarrierError CAtomicFile::Commit(bool replace)
{
    if (m_pFile == nullptr) {
        return CarrierError::WriteFailed;
    }
    bool ok = std::fflush(m_pFile) == 0 && std::ferror(m_pFile) == 0;
    ok = ok && fsync(fileno(m_pFile)) == 0;
    const bool closed = std::fclose(m_pFile) == 0;
    m_pFile = nullptr;
    CarrierError result = CarrierError::WriteFailed;
    if (ok && closed) {
        if (replace) {
            ok = std::rename(m_strTemp.c_str(), m_strTarget.c_str()) == 0;
        } else {
            // link() fails when the name exists, so a file that appeared since
            // the caller looked is never replaced.
            ok = link(m_strTemp.c_str(), m_strTarget.c_str()) == 0;
            if (!ok && errno == EEXIST) {
                result = CarrierError::TargetExists;
            }
        }
    } else {
        ok = false;
    }
    if (!ok || !replace) {
        unlink(m_strTemp.c_str());
    }
    m_strTemp.clear();
    if (!ok) {
        return result;
    }
    SyncFolder(FolderOf(m_strTarget));
    return CarrierError::None;
}

void CAtomicFile::Discard()
{
    if (m_pFile != nullptr) {
        std::fclose(m_pFile);
        m_pFile = nullptr;
    }
    if (!m_strTemp.empty()) {
        unlink(m_strTemp.c_str());
        m_strTemp.clear();
    }
}

} // namespace quillmere
