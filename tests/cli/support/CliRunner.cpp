#include "tests/cli/support/CliRunner.h"

#include <cerrno>
#include <cstdlib>
#include <signal.h>

#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

namespace quillmere::test {

namespace {

void CloseBoth(int fds[2])
{
    close(fds[0]);
    close(fds[1]);
}

} // namespace

CliResult RunCli(const std::vector<std::string>& args, const std::string& input,
                 const std::vector<std::pair<std::string, std::string>>& env, const CliRunOptions& options)
{
    CliResult result;
    int in[2];
    int out[2];
    int err[2];
    if (pipe(in) != 0) {
        return result;
    }
    if (pipe(out) != 0) {
        CloseBoth(in);
        return result;
    }
    if (pipe(err) != 0) {
        CloseBoth(in);
        CloseBoth(out);
        return result;
    }
    // Built before fork: only async-signal-safe calls run in the child.
    std::vector<std::string> words{QUILLMERE_CLI_PATH};
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& word : words) {
        argv.push_back(word.data());
    }
    argv.push_back(nullptr);

    const pid_t pid = fork();
    if (pid == 0) {
        dup2(in[0], 0);
        dup2(out[1], 1);
        dup2(err[1], 2);
        CloseBoth(in);
        CloseBoth(out);
        CloseBoth(err);
        if (options.newSession) {
            setsid();
        }
        if (!options.workingDir.empty() && chdir(options.workingDir.c_str()) != 0) {
            _exit(126);
        }
        unsetenv("QUILLMERE_PASSWORD");
        for (const auto& [name, value] : env) {
            setenv(name.c_str(), value.c_str(), 1);
        }
        execv(argv[0], argv.data());
        _exit(127);
    }
    close(in[0]);
    close(out[1]);
    close(err[1]);
    if (pid < 0) {
        close(in[1]);
        close(out[0]);
        close(err[0]);
        return result;
    }

    // A closed pipe must not kill the test when the program ignores its input.
    struct sigaction ignore
    {};
    struct sigaction previous
    {};
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGPIPE, &ignore, &previous);

    std::size_t written = 0;
    int inFd = in[1];
    if (input.empty()) {
        close(inFd);
        inFd = -1;
    }
    bool outOpen = true;
    bool errOpen = true;
    char buffer[65536];
    while (outOpen || errOpen || inFd >= 0) {
        pollfd fds[3] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}, {inFd, POLLOUT, 0}};
        fds[0].fd = outOpen ? out[0] : -1;
        fds[1].fd = errOpen ? err[0] : -1;
        if (poll(fds, 3, -1) < 0) {
            if (errno == EINTR) {
                continue;
            }
            break;
        }
        for (int k = 0; k < 2; ++k) {
            if (fds[k].revents != 0) {
                const ssize_t n = read(fds[k].fd, buffer, sizeof buffer);
                if (n > 0) {
                    (k == 0 ? result.out : result.err).append(buffer, static_cast<std::size_t>(n));
                } else {
                    (k == 0 ? outOpen : errOpen) = false;
                }
            }
        }
        if (inFd >= 0 && fds[2].revents != 0) {
            const ssize_t n = write(inFd, input.data() + written, input.size() - written);
            if (n > 0) {
                written += static_cast<std::size_t>(n);
            }
            if (n <= 0 || written == input.size()) {
                close(inFd);
                inFd = -1;
            }
        }
    }
    if (inFd >= 0) {
        close(inFd);
    }
    close(out[0]);
    close(err[0]);
    sigaction(SIGPIPE, &previous, nullptr);

    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

} // namespace quillmere::test
