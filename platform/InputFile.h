#pragma once
// Room platform: the operating system's services the engine and the tools need, one header each.

#include "base/CarrierError.h"
#include "base/ContentStream.h"
#include "platform/FileStamp.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace quillmere {

// One input, opened exactly once and read through that one descriptor: a pipe
// or FIFO is never opened a second time (its writer would be gone), and a file
// cannot be swapped between a check and the read.
//
// This header is the interface; the system's implementation is its own file
// (InputFilePosix.cpp).
class CInputFile : public CContentSource
{
public:
    CInputFile() = default;
    ~CInputFile() override;
    CInputFile(const CInputFile&) = delete;
    CInputFile& operator=(const CInputFile&) = delete;

    // A carrier picture: only a regular file is taken. Anything else (FIFO,
    // device, socket, folder) is refused as NotRegularFile without blocking and
    // without reading from it. FileOpen when it cannot be opened.
    [[nodiscard]] CarrierError OpenRegular(const std::string& path);
    // Content to hide: a regular file, pipe, FIFO or character device; a FIFO
    // waits here for its writer, as readers of FIFOs expect. A folder, or what
    // cannot be opened, is SourceFileUnreadable.
    [[nodiscard]] CarrierError OpenStream(const std::string& path);
    void Close();
    // Takes size and stamp again from the open descriptor: a file opened
    // before its lock came free may have been rewritten in place meanwhile.
    void Refresh();

    [[nodiscard]] bool IsOpen() const { return m_fd >= 0; }
    [[nodiscard]] bool IsRegular() const { return m_bRegular; }
    // Size in bytes of a regular file as it was opened (or last refreshed); 0 for other inputs.
    [[nodiscard]] std::uint64_t Size() const { return m_nSize; }
    // The system's error number of the last failure (0 when it was not the system's), for messages.
    [[nodiscard]] int LastSystemError() const { return m_nErrno; }
    // The descriptor, for locking; -1 when closed.
    [[nodiscard]] int Handle() const { return m_fd; }
    // Which file this is and its version when it was opened (or last refreshed).
    [[nodiscard]] const FileStamp& Stamp() const { return m_stamp; }

    // CContentSource: up to `capacity` bytes from the current position; 0 at the end.
    [[nodiscard]] CarrierError Read(std::uint8_t* out, std::size_t capacity, std::size_t& got) override;
    [[nodiscard]] std::int64_t KnownLength() const override
    {
        return m_bRegular ? static_cast<std::int64_t>(m_nSize) : -1;
    }
    // Exactly `count` bytes from `offset` of a regular file; FileRead when it ends first.
    [[nodiscard]] CarrierError ReadAt(std::uint64_t offset, std::uint8_t* out, std::size_t count);

private:
    void Adopt(int fd);

    int m_fd = -1;
    bool m_bRegular = false;
    std::uint64_t m_nSize = 0;
    int m_nErrno = 0;
    FileStamp m_stamp;
};

} // namespace quillmere
