#pragma once
// Room platform: the operating system's services the engine and the tools need, one header each.

#include "base/CarrierError.h"
#include "platform/InputFile.h"

#include <string>

namespace quillmere {

// An advisory lock on a carrier file, held by a writer from reading
// the file to replacing it (and shared by those who only read it), so that two cooperating writers never both start
// from the same version and one of them silently loses the other's change.
// The lock belongs to the open file: it goes when `file` is closed.
//
// This header is the interface; the system's implementation is its own file
// (FileLockPosix.cpp).
class CFileLock
{
public:
    // How long a second writer waits for the first to finish.
    static constexpr int DEFAULT_WAIT_MS = 2000;

    // A writer of the file holds it exclusively. A program that only reads it
    // (to write its result elsewhere) shares it with other readers: it still
    // waits for a writer to finish, so it reads a whole version, and a writer
    // waits for it.
    enum class Mode
    {
        Exclusive,
        Shared,
    };

    // Opens `path` as a carrier (CInputFile::OpenRegular) and locks it for
    // writing, waiting up to `waitMs` for another writer to let go. When that
    // writer has meanwhile replaced the file (saving puts a new file in
    // place), the new file is opened and locked instead; when it rewrote the
    // file in place, its size and stamp are taken again once locked. So what
    // is read is always the latest version. FileLocked when the lock did not come free in
    // time; the open errors of OpenRegular as they come. Where the file system
    // has no locks, the file is opened unlocked.
    [[nodiscard]] static CarrierError OpenLocked(CInputFile& file, const std::string& path,
                                                 int waitMs = DEFAULT_WAIT_MS, Mode mode = Mode::Exclusive);
};

} // namespace quillmere
