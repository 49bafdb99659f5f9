#pragma once

#include "carrier/CarrierError.h"
#include "carrier/TempFileCleanup.h"

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>

namespace quillmere {

// Writes a file so that readers see either the old contents or the complete
// new ones, and an interrupted write leaves nothing behind:
//
// - Where the system has unnamed files (O_TMPFILE), the data goes to a file
//   without a name in the target's folder; Commit flushes it to disk and links
//   it into place. Whatever ends the process before (a signal, SIGKILL, a power
//   cut), no file is left. To replace a file it is linked under a short
//   temporary name and renamed over the target at once, with SIGINT, SIGTERM
//   and SIGHUP held off in between.
// - Otherwise it goes to a file with a short temporary name (".qm" and eight
//   characters, so a target name of 255 bytes works), removed on failure and on
//   SIGINT, SIGTERM and SIGHUP (only SIGKILL can leave it).
// - Without replacing (Commit(false)), an existing target is never touched:
//   the file is hard-linked into place, and where the file system has no hard
//   links, renamed with RENAME_NOREPLACE, or else renamed over a placeholder
//   created exclusively under the target's name.
// - Where no temporary file can be made in the folder (it is read-only to the
//   user) but the target itself may be written, the target is rewritten in
//   place: space for the new length is reserved first and the signals above
//   are held off until Commit, but a write error or SIGKILL in between leaves
//   it damaged. The same happens when the target belongs to someone else whose
//   ownership a new file could not keep.
//
// A target that exists and is not a regular file (a folder, a device, a
// dangling link) is refused untouched, and so is one the user may not write
// (TargetWriteProtected; the administrator may write anything). An existing
// target keeps its permission bits and, where allowed, owner; a new file gets
// 0666 less the umask. A symbolic link as target is written through (the file
// it points to is replaced) or, with LinkPolicy::Replace, replaced itself.
class CAtomicFile
{
public:
    enum class LinkPolicy
    {
        Follow,  // a name the user gave: write the file the link points to
        Replace, // a name from elsewhere (a carrier): never write through a link
    };
    enum class Method
    {
        None,
        Unnamed, // O_TMPFILE, linked into place
        Named,   // short temporary name, renamed or linked into place
        InPlace, // the target itself, rewritten
    };

    CAtomicFile() = default;
    ~CAtomicFile();
    CAtomicFile(const CAtomicFile&) = delete;
    CAtomicFile& operator=(const CAtomicFile&) = delete;

    // Prepares writing `path`. `expectedSize`, when known, is reserved before
    // an in-place rewrite starts. TargetNotRegularFile, TargetWriteProtected,
    // OutOfMemory or WriteFailed on failure.
    [[nodiscard]] CarrierError Open(const std::string& path, LinkPolicy links = LinkPolicy::Follow,
                                    std::uint64_t expectedSize = 0);
    // The stream to write to; null unless open.
    [[nodiscard]] std::FILE* Stream() const { return m_pFile; }
    // Flushes and syncs the data, then puts it in place. Any error (including
    // an earlier write error on the stream) fails and discards. With replace
    // false an existing target is kept and TargetExists returned.
    [[nodiscard]] CarrierError Commit(bool replace = true);
    // Drops what was written; the target stays as it was (unless rewritten in place).
    void Discard();
    // The file that Commit writes (a symbolic link resolved under LinkPolicy::Follow).
    [[nodiscard]] const std::string& TargetPath() const { return m_strTarget; }
    [[nodiscard]] Method WriteMethod() const { return m_method; }

private:
    [[nodiscard]] CarrierError OpenFile(const std::string& path, LinkPolicy links, std::uint64_t expectedSize);
    [[nodiscard]] CarrierError CommitFile(bool replace);
    [[nodiscard]] CarrierError OpenInPlace(std::uint64_t expectedSize);
    [[nodiscard]] bool CommitUnnamed(bool replace, CarrierError& result);
    [[nodiscard]] bool CommitNamed(bool replace, CarrierError& result);
    // Where an unnamed file cannot be linked: copies it to a named temporary file.
    [[nodiscard]] bool CopyToNamed();
    void Reset();

    std::string m_strTarget;
    std::string m_strFolder;
    std::string m_strTemp; // Named only
    int m_nCleanupSlot = -1;
    std::FILE* m_pFile = nullptr;
    Method m_method = Method::None;
    std::optional<CTempFileCleanup::HoldSignals> m_heldSignals; // InPlace only
};

} // namespace quillmere
