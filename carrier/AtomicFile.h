#pragma once

#include "carrier/CarrierError.h"

#include <cstdio>
#include <string>

namespace quillmere {

// Writes a file so that readers see either the old contents or the complete
// new ones: the data goes to a uniquely named temporary file in the target's
// folder, which Commit flushes to disk and renames over the target. Until
// Commit succeeds an existing target is untouched, and a failed or abandoned
// write leaves no temporary file behind.
//
// A symbolic link as target is written through: the file it points to is
// replaced and the link kept. A target that exists and is not a regular file
// (a folder, a device, a dangling link) is refused without being touched.
// An existing target keeps its permission bits (and, where allowed, owner);
// a new file gets 0666 less the umask.
class CAtomicFile
{
public:
    CAtomicFile() = default;
    ~CAtomicFile();
    CAtomicFile(const CAtomicFile&) = delete;
    CAtomicFile& operator=(const CAtomicFile&) = delete;

    // Creates the temporary file for `path`. TargetNotRegularFile or WriteFailed on failure.
    [[nodiscard]] CarrierError Open(const std::string& path);
    // The stream to write to; null unless open.
    [[nodiscard]] std::FILE* Stream() const { return m_pFile; }
    // Flushes and syncs the data, then renames it over the target. Any error
    // (including an earlier write error on the stream) fails and discards.
    // With replace false an existing target is kept and TargetExists returned.
    [[nodiscard]] CarrierError Commit(bool replace = true);
    // Removes the temporary file; the target stays as it was.
    void Discard();
    // The file that Commit replaces (a symbolic link resolved).
    [[nodiscard]] const std::string& TargetPath() const { return m_strTarget; }

private:
    std::string m_strTarget;
    std::string m_strTemp;
    std::FILE* m_pFile = nullptr;
};

} // namespace quillmere
