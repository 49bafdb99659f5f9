#pragma once
// Room platform: the operating system's services the engine and the tools need, one header each.

#include "base/CarrierError.h"
#include "platform/TempFileCleanup.h"

#include <cstdint>
#include <cstdio>
#include <string>

namespace quillmere {

// Writes a file so that readers see either the old contents or the complete
// new ones, and an interrupted write leaves nothing behind. The data goes to
// a temporary file beside the target (one without a name where the system
// has them), which Commit puts into place in one step. Only where no such file
// can be made is the target rewritten in place, and then only by Commit, from
// a complete copy written to the temporary folder first: a write that fails
// or is discarded leaves the target as it was.
//
// A target that exists and is not a regular file (a folder, a device, a
// dangling link) is refused untouched, and so is one the user may not write
// (TargetWriteProtected). Without replacing (Commit(false)) an existing target
// is never touched, not even one that appeared since Open. A symbolic link as
// target is written through (the file it points to is replaced) or, with
// LinkPolicy::Replace, replaced itself.
//
// This header is the interface; the system's implementation is its own file
// (AtomicFilePosix.cpp).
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
        Unnamed, // a temporary file without a name, linked into place
        Named,   // a temporary file with a short name, renamed or linked into place
        InPlace, // the target itself, rewritten by Commit from a copy in the temporary folder
    };

    CAtomicFile() = default;
    ~CAtomicFile();
    CAtomicFile(const CAtomicFile&) = delete;
    CAtomicFile& operator=(const CAtomicFile&) = delete;

    // Prepares writing `path`. TargetNotRegularFile, TargetWriteProtected,
    // OutOfMemory or WriteFailed on failure.
    [[nodiscard]] CarrierError Open(const std::string& path, LinkPolicy links = LinkPolicy::Follow);
    // The stream to write to; null unless open.
    [[nodiscard]] std::FILE* Stream() const { return m_pFile; }
    // Flushes and syncs the data, then puts it in place. Any error (including
    // an earlier write error on the stream) fails and discards. With replace
    // false an existing target is kept and TargetExists returned.
    [[nodiscard]] CarrierError Commit(bool replace = true);
    // Drops what was written; the target stays as it was.
    void Discard();
    // The file that Commit writes (a symbolic link resolved under LinkPolicy::Follow).
    [[nodiscard]] const std::string& TargetPath() const { return m_strTarget; }
    [[nodiscard]] Method WriteMethod() const { return m_method; }

private:
    struct Implementation;

    std::string m_strTarget;
    std::string m_strFolder;
    std::string m_strTemp; // Named only
    int m_nCleanupSlot = -1;
    std::FILE* m_pFile = nullptr;
    int m_nTargetFd = -1; // InPlace only: the target, opened for writing
    Method m_method = Method::None;
};

} // namespace quillmere
