#include "platform/FileLock.h"

#include <cerrno>
#include <chrono>
#include <thread>

#include <sys/file.h>

namespace quillmere {

CarrierError CFileLock::OpenLocked(CInputFile& file, const std::string& path, int waitMs, Mode mode)
{
    const int operation = mode == Mode::Shared ? LOCK_SH : LOCK_EX;
    using Clock = std::chrono::steady_clock;
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(waitMs);
    for (;;) {
        if (!file.IsOpen()) {
            const CarrierError opened = file.OpenRegular(path);
            if (opened != CarrierError::None) {
                return opened;
            }
        }
        if (flock(file.Handle(), operation | LOCK_NB) == 0) {
            // Locked; but a writer that held it before may have put a new file
            // in place, or rewritten this one in place: what counts is the
            // file as it is now, not as it was opened.
            if (FileStamp::OfPath(path).SameFile(file.Stamp())) {
                file.Refresh();
                return CarrierError::None;
            }
            file.Close();
            if (Clock::now() >= deadline) {
                return CarrierError::FileLocked;
            }
            continue;
        }
        if (errno == EINTR) {
            continue;
        }
        if (errno != EWOULDBLOCK) {
            return CarrierError::None; // no locks on this file system: go on unlocked
        }
        if (Clock::now() >= deadline) {
            file.Close();
            return CarrierError::FileLocked;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

} // namespace quillmere
