#pragma once

// Runs part of a test in a forked child process: as another user (root
// ignores permission bits, so write protection is tested as an unprivileged
// user), with system calls refused (SyscallFilter.h), or where the process
// is to end by a signal. GoogleTest assertions in the child print as usual;
// the child's verdict comes back through its exit status.

#include "tests/common/SyscallFilter.h"

#include <gtest/gtest.h>

#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <vector>

namespace quillmere::test {

struct ChildOutcome
{
    bool setUp = false;  // the child became what was asked
    bool passed = false; // `body` returned true with no failed assertion
    int termSignal = 0;  // the signal that ended the child, if one did
};

struct ChildOptions
{
    unsigned userId = 0; // run as this user and group; 0: unchanged
    std::vector<Refuse> refused;
};

inline ChildOutcome RunInChild(const std::function<bool()>& body, const ChildOptions& options = {})
{
    constexpr int kNotSetUp = 77;
    ChildOutcome outcome;
    const pid_t child = fork();
    if (child < 0) {
        return outcome;
    }
    if (child == 0) {
        if (options.userId != 0 &&
            (setgroups(0, nullptr) != 0 || setgid(options.userId) != 0 || setuid(options.userId) != 0)) {
            _exit(kNotSetUp);
        }
        if (!options.refused.empty() && !RefuseSyscalls(options.refused)) {
            _exit(kNotSetUp);
        }
        const bool passed = body() && !::testing::Test::HasFailure();
        std::fflush(stdout);
        _exit(passed ? 0 : 1);
    }
    int status = 0;
    while (waitpid(child, &status, 0) < 0) {
    }
    if (WIFSIGNALED(status)) {
        outcome.setUp = true;
        outcome.termSignal = WTERMSIG(status);
        return outcome;
    }
    outcome.setUp = WIFEXITED(status) && WEXITSTATUS(status) != kNotSetUp;
    outcome.passed = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return outcome;
}

} // namespace quillmere::test
