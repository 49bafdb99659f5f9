#pragma once

// Makes chosen system calls fail with the error number a file system without
// the feature gives, in this process and everything it starts (seccomp), so
// that tests meet FAT-like file systems for real: no hard links, no unnamed
// temporary files, no renaming that refuses to replace. Install it only in a
// forked child: it cannot be undone.

#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/prctl.h>
#include <sys/syscall.h>

#include <fcntl.h>

#include <cerrno>
#include <cstddef>
#include <initializer_list>
#include <vector>

namespace quillmere::test {

enum class Refuse
{
    HardLinks,       // link, linkat: EPERM (as on FAT)
    UnnamedFiles,    // open with O_TMPFILE: EOPNOTSUPP
    NoReplaceRename, // renameat2: EINVAL (flags the file system does not know)
};

// The filter program; built before fork() when the child must not allocate.
inline std::vector<sock_filter> SyscallFilterProgram(const std::vector<Refuse>& refused)
{
#if defined(__x86_64__)
    constexpr unsigned kArch = AUDIT_ARCH_X86_64;
#elif defined(__aarch64__)
    constexpr unsigned kArch = AUDIT_ARCH_AARCH64;
#else
    constexpr unsigned kArch = 0; // unknown: the filter lets everything through
#endif
    const auto deny = [](unsigned error) { return SECCOMP_RET_ERRNO | (error & SECCOMP_RET_DATA); };
    std::vector<sock_filter> program;
    program.push_back(BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)));
    program.push_back(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, kArch, 1, 0));
    program.push_back(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW));
    program.push_back(BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)));
    const auto refuseCall = [&](long nr, unsigned error) {
        program.push_back(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, static_cast<unsigned>(nr), 0, 1));
        program.push_back(BPF_STMT(BPF_RET | BPF_K, deny(error)));
    };
    // An open call whose flags (argument `flagsArg`) ask for an unnamed file.
    const auto refuseUnnamed = [&](long nr, int flagsArg) {
        program.push_back(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, static_cast<unsigned>(nr), 0, 4));
        program.push_back(
            BPF_STMT(BPF_LD | BPF_W | BPF_ABS, static_cast<unsigned>(offsetof(seccomp_data, args) + 8 * flagsArg)));
        // The unnamed-file bit alone: the C library's O_TMPFILE includes O_DIRECTORY.
        program.push_back(BPF_JUMP(BPF_JMP | BPF_JSET | BPF_K, 020000000, 0, 1));
        program.push_back(BPF_STMT(BPF_RET | BPF_K, deny(EOPNOTSUPP)));
        program.push_back(BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)));
    };
    for (const Refuse what : refused) {
        switch (what) {
        case Refuse::HardLinks:
#ifdef __NR_link
            refuseCall(__NR_link, EPERM);
#endif
            refuseCall(__NR_linkat, EPERM);
            break;
        case Refuse::UnnamedFiles:
#ifdef __NR_open
            refuseUnnamed(__NR_open, 1);
#endif
            refuseUnnamed(__NR_openat, 2);
            break;
        case Refuse::NoReplaceRename:
            refuseCall(__NR_renameat2, EINVAL);
            break;
        }
    }
    program.push_back(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW));
    return program;
}

// Installs a program made above; async-signal-safe. False when the system refuses.
inline bool InstallSyscallFilter(std::vector<sock_filter>& program)
{
    sock_fprog filter{static_cast<unsigned short>(program.size()), program.data()};
    return prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 &&
           prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &filter, 0, 0) == 0;
}

// Both at once, for a forked child that may allocate.
inline bool RefuseSyscalls(const std::vector<Refuse>& refused)
{
    std::vector<sock_filter> program = SyscallFilterProgram(refused);
    return InstallSyscallFilter(program);
}

} // namespace quillmere::test
