#include "carrier/AtomicFile.h"

#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <memory>
#include <new>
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

// ".qm" and eight letters or digits: short, so that it fits beside any name
// the target may have, and hidden in listings.
std::string ShortName(const std::string& folder)
{
    thread_local std::mt19937_64 generator(
        std::random_device{}() ^ static_cast<std::uint64_t>(getpid()) ^
        static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()));
    static const char kDigits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
    std::string name = folder + "/.qm";
    std::uint64_t bits = generator();
    for (int k = 0; k < 8; ++k) {
        name += kDigits[bits % 36];
        bits /= 36;
    }
    return name;
}

// Opens a new file with O_EXCL so the kernel applies the umask to 0666, and
// registers it for removal on a signal (with the signals held until then).
int CreateNamed(const std::string& folder, std::string& created, int& slot)
{
    for (int attempt = 0; attempt < 64; ++attempt) {
        const std::string candidate = ShortName(folder);
        const CTempFileCleanup::HoldSignals hold;
        const int fd = open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0666);
        if (fd >= 0) {
            created = candidate;
            slot = CTempFileCleanup::Register(candidate);
            return fd;
        }
        if (errno != EEXIST) {
            return -1;
        }
    }
    errno = EEXIST;
    return -1;
}

// An unnamed file can be linked into place only through /proc/self/fd.
bool CanLinkUnnamed()
{
    static const bool available = access("/proc/self/fd", X_OK) == 0;
    return available;
}

std::string HandlePath(int fd)
{
    return "/proc/self/fd/" + std::to_string(fd);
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

bool IsPermissionError(int error)
{
    return error == EACCES || error == EPERM || error == EROFS;
}

} // namespace

CAtomicFile::~CAtomicFile()
{
    Discard();
}

void CAtomicFile::Reset()
{
    m_strTemp.clear();
    if (m_nCleanupSlot >= 0) {
        CTempFileCleanup::Unregister(m_nCleanupSlot);
        m_nCleanupSlot = -1;
    }
    m_heldSignals.reset();
    m_method = Method::None;
}

CarrierError CAtomicFile::Open(const std::string& path, LinkPolicy links, std::uint64_t expectedSize)
{
    try {
        return OpenFile(path, links, expectedSize);
    } catch (const std::bad_alloc&) {
        Discard();
        return CarrierError::OutOfMemory;
    }
}

CarrierError CAtomicFile::OpenFile(const std::string& path, LinkPolicy links, std::uint64_t expectedSize)
{
    Discard();
    if (path.empty()) {
        return CarrierError::WriteFailed;
    }
    std::string target = path;
    struct stat info
    {};
    bool exists = false;
    bool replaceLink = false;
    if (lstat(path.c_str(), &info) == 0) {
        if (S_ISLNK(info.st_mode) && links == LinkPolicy::Replace) {
            replaceLink = true; // the link itself goes; what it points to is not looked at
        } else {
            if (S_ISLNK(info.st_mode) && (!ResolveLink(path, target) || stat(target.c_str(), &info) != 0)) {
                return CarrierError::TargetNotRegularFile;
            }
            if (!S_ISREG(info.st_mode)) {
                return CarrierError::TargetNotRegularFile;
            }
        }
        exists = true;
    } else if (errno != ENOENT) {
        return CarrierError::WriteFailed;
    }
    // Write protection: a file the user may not write is not replaced behind its back.
    if (exists && !replaceLink && faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0) {
        return IsPermissionError(errno) || errno == ETXTBSY ? CarrierError::TargetWriteProtected
                                                            : CarrierError::WriteFailed;
    }
    m_strTarget = target;
    m_strFolder = FolderOf(target);

    int fd = -1;
    if (CanLinkUnnamed()) {
        // Read and write: should it not be linkable, it is copied to a named file.
        fd = open(m_strFolder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0666);
        m_method = Method::Unnamed;
    }
    if (fd < 0) {
        fd = CreateNamed(m_strFolder, m_strTemp, m_nCleanupSlot);
        m_method = Method::Named;
    }
    if (fd < 0) {
        const int error = errno;
        Reset();
        // A folder that takes no new file: a target that may be written is rewritten in place.
        if (exists && !replaceLink && IsPermissionError(error)) {
            return OpenInPlace(expectedSize);
        }
        return CarrierError::WriteFailed;
    }
    if (exists && !replaceLink) {
        // Keep the old file's owner and its permission bits. A new file that
        // cannot belong to the old owner would take the file from them: then
        // the target, which the user may write, is rewritten in place instead.
        struct stat created
        {};
        const bool sameOwner =
            fstat(fd, &created) == 0 && created.st_uid == info.st_uid && created.st_gid == info.st_gid;
        if (!sameOwner && fchown(fd, info.st_uid, info.st_gid) != 0) {
            close(fd);
            Discard();
            return OpenInPlace(expectedSize);
        }
        if (fchmod(fd, info.st_mode & 07777) != 0) {
            close(fd);
            Discard();
            return CarrierError::WriteFailed;
        }
    }
    m_pFile = fdopen(fd, "wb");
    if (m_pFile == nullptr) {
        close(fd);
        Discard();
        return CarrierError::WriteFailed;
    }
    return CarrierError::None;
}

CarrierError CAtomicFile::OpenInPlace(std::uint64_t expectedSize)
{
    // Held until Commit or Discard: an interrupt must not cut the rewrite in two.
    m_heldSignals.emplace();
    const int fd = open(m_strTarget.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        const int error = errno;
        Reset();
        return IsPermissionError(error) ? CarrierError::TargetWriteProtected : CarrierError::WriteFailed;
    }
    struct stat info
    {};
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        close(fd);
        Reset();
        return CarrierError::TargetNotRegularFile;
    }
    // Room first, so that a full disk refuses the save before the old contents are touched.
    const auto current = static_cast<std::uint64_t>(info.st_size);
    if (expectedSize > current) {
        const int reserved = fallocate(fd, 0, static_cast<off_t>(current), static_cast<off_t>(expectedSize - current));
        if (reserved != 0 && errno != EOPNOTSUPP && errno != ENOSYS) {
            close(fd);
            Reset();
            return CarrierError::WriteFailed;
        }
    }
    m_pFile = fdopen(fd, "wb");
    if (m_pFile == nullptr) {
        close(fd);
        Reset();
        return CarrierError::WriteFailed;
    }
    m_method = Method::InPlace;
    return CarrierError::None;
}

bool CAtomicFile::CommitUnnamed(bool replace, CarrierError& result)
{
    const std::string handle = HandlePath(fileno(m_pFile));
    if (!replace) {
        if (linkat(AT_FDCWD, handle.c_str(), AT_FDCWD, m_strTarget.c_str(), AT_SYMLINK_FOLLOW) == 0) {
            return true;
        }
        if (errno == EEXIST) {
            result = CarrierError::TargetExists;
            return false;
        }
        // Unnamed files but no links to them: go on with a named copy.
        return CopyToNamed();
    }
    // Nothing puts an unnamed file over an existing name at once: it gets a
    // short name and is renamed over the target, with the signals that would
    // strand that name held off.
    const CTempFileCleanup::HoldSignals hold;
    for (int attempt = 0; attempt < 64; ++attempt) {
        const std::string temp = ShortName(m_strFolder);
        if (linkat(AT_FDCWD, handle.c_str(), AT_FDCWD, temp.c_str(), AT_SYMLINK_FOLLOW) != 0) {
            if (errno == EEXIST) {
                continue;
            }
            return CopyToNamed();
        }
        if (std::rename(temp.c_str(), m_strTarget.c_str()) == 0) {
            return true;
        }
        unlink(temp.c_str());
        return false;
    }
    return false;
}

bool CAtomicFile::CopyToNamed()
{
    const int source = fileno(m_pFile);
    const int fd = CreateNamed(m_strFolder, m_strTemp, m_nCleanupSlot);
    if (fd < 0) {
        return false;
    }
    m_method = Method::Named;
    constexpr std::size_t kCopyBytes = std::size_t{1} << 20;
    const std::unique_ptr<char[]> buffer(new (std::nothrow) char[kCopyBytes]);
    bool ok = buffer != nullptr;
    for (off_t offset = 0; ok;) {
        const ssize_t n = pread(source, buffer.get(), kCopyBytes, offset);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            ok = n == 0;
            break;
        }
        for (ssize_t done = 0; ok && done < n;) {
            const ssize_t w = write(fd, buffer.get() + done, static_cast<std::size_t>(n - done));
            if (w < 0 && errno == EINTR) {
                continue;
            }
            ok = w > 0;
            done += w > 0 ? w : 0;
        }
        offset += n;
    }
    struct stat info
    {};
    ok = ok && fstat(source, &info) == 0 && fchmod(fd, info.st_mode & 07777) == 0;
    if (ok && fchown(fd, info.st_uid, info.st_gid) != 0) {
        // Same owner as the copy's source, which this process made: nothing to keep.
    }
    ok = ok && fsync(fd) == 0;
    ok = close(fd) == 0 && ok;
    return ok;
}

bool CAtomicFile::CommitNamed(bool replace, CarrierError& result)
{
    const char* temp = m_strTemp.c_str();
    const char* target = m_strTarget.c_str();
    if (replace) {
        return std::rename(temp, target) == 0;
    }
    const CTempFileCleanup::HoldSignals hold;
    // link() fails when the name exists, so a file that appeared since the
    // caller looked is never replaced.
    if (link(temp, target) == 0) {
        unlink(temp);
        return true;
    }
    if (errno == EEXIST) {
        result = CarrierError::TargetExists;
        return false;
    }
    // No hard links here (FAT, exFAT, some network file systems): a rename that refuses to replace.
    if (renameat2(AT_FDCWD, temp, AT_FDCWD, target, RENAME_NOREPLACE) == 0) {
        return true;
    }
    if (errno == EEXIST) {
        result = CarrierError::TargetExists;
        return false;
    }
    // Nor that: claim the name with an exclusive create, then rename over our own placeholder.
    const int placeholder = open(target, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0600);
    if (placeholder < 0) {
        result = errno == EEXIST ? CarrierError::TargetExists : CarrierError::WriteFailed;
        return false;
    }
    close(placeholder);
    if (std::rename(temp, target) == 0) {
        return true;
    }
    unlink(target);
    return false;
}

CarrierError CAtomicFile::Commit(bool replace)
{
    try {
        return CommitFile(replace);
    } catch (const std::bad_alloc&) {
        Discard();
        return CarrierError::OutOfMemory;
    }
}

CarrierError CAtomicFile::CommitFile(bool replace)
{
    if (m_pFile == nullptr) {
        return CarrierError::WriteFailed;
    }
    const int fd = fileno(m_pFile);
    bool ok = std::fflush(m_pFile) == 0 && std::ferror(m_pFile) == 0;
    if (ok && m_method == Method::InPlace) {
        const off_t length = ftello(m_pFile);
        ok = length >= 0 && ftruncate(fd, length) == 0;
    }
    ok = ok && fsync(fd) == 0;
    CarrierError result = CarrierError::WriteFailed;
    bool linked = false;
    if (ok && m_method == Method::Unnamed) {
        // On success the file is in place; a copy to a named file (method now Named) goes on below.
        ok = CommitUnnamed(replace, result);
        linked = ok && m_method == Method::Unnamed;
    }
    const bool closed = std::fclose(m_pFile) == 0;
    m_pFile = nullptr;
    ok = ok && closed;
    if (ok && !linked && m_method == Method::Named) {
        ok = CommitNamed(replace, result);
    }
    if (m_method == Method::Named && !ok) {
        unlink(m_strTemp.c_str());
    }
    Reset();
    if (!ok) {
        return result;
    }
    SyncFolder(m_strFolder);
    return CarrierError::None;
}

void CAtomicFile::Discard()
{
    if (m_pFile != nullptr) {
        std::fclose(m_pFile);
        m_pFile = nullptr;
    }
    if (m_method == Method::Named && !m_strTemp.empty()) {
        unlink(m_strTemp.c_str());
    }
    Reset();
}

} // namespace quillmere
