#include "tests/cli/support/CliTerminal.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

namespace quillmere::test {

namespace {

std::size_t CountPrompts(const std::string& screen)
{
    std::size_t count = 0;
    for (std::size_t at = screen.find(": "); at != std::string::npos; at = screen.find(": ", at + 2)) {
        ++count;
    }
    return count;
}

} // namespace

CliTerminalResult RunCliOnTerminal(const std::vector<std::string>& args, const std::vector<std::string>& answers,
                                   int signal, const std::vector<std::pair<std::string, std::string>>& env,
                                   bool outputOnTerminal)
{
    CliTerminalResult result;
    const int master = posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) {
        return result;
    }
    const std::string slaveName = ptsname(master);
    // Kept open here so that the terminal's settings can be read after the program ends.
    const int slave = open(slaveName.c_str(), O_RDWR | O_NOCTTY);
    int out[2];
    int err[2];
    if (slave < 0 || pipe(out) != 0 || pipe(err) != 0) {
        close(master);
        return result;
    }
    termios settings{};
    tcgetattr(slave, &settings);
    settings.c_lflag |= ECHO;
    tcsetattr(slave, TCSANOW, &settings);

    std::vector<std::string> words{QUILLMERE_CLI_PATH};
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& word : words) {
        argv.push_back(word.data());
    }
    argv.push_back(nullptr);

    const pid_t pid = fork();
    if (pid == 0) {
        setsid();
        // The first terminal a session leader opens becomes its controlling terminal.
        const int tty = open(slaveName.c_str(), O_RDWR);
        const int null = open("/dev/null", O_RDONLY);
        if (tty < 0 || null < 0) {
            _exit(125);
        }
        dup2(null, 0);
        dup2(outputOnTerminal ? tty : out[1], 1);
        dup2(err[1], 2);
        close(tty);
        close(null);
        close(master);
        close(slave);
        close(out[0]);
        close(out[1]);
        close(err[0]);
        close(err[1]);
        unsetenv("QUILLMERE_PASSWORD");
        for (const auto& [name, value] : env) {
            setenv(name.c_str(), value.c_str(), 1);
        }
        execv(argv[0], argv.data());
        _exit(127);
    }
    close(out[1]);
    close(err[1]);

    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    std::size_t answered = 0;
    bool signalled = false;
    bool outOpen = true;
    bool errOpen = true;
    bool exited = false;
    int status = 0;
    char buffer[4096];
    while (!exited || outOpen || errOpen) {
        if (std::chrono::steady_clock::now() > deadline) {
            result.timedOut = true;
            kill(pid, SIGKILL);
            break;
        }
        pollfd fds[3] = {{master, POLLIN, 0}, {outOpen ? out[0] : -1, POLLIN, 0}, {errOpen ? err[0] : -1, POLLIN, 0}};
        if (poll(fds, 3, 50) < 0 && errno != EINTR) {
            break;
        }
        if ((fds[0].revents & POLLIN) != 0) {
            const ssize_t n = read(master, buffer, sizeof buffer);
            if (n > 0) {
                result.screen.append(buffer, static_cast<std::size_t>(n));
            }
        }
        for (int k = 1; k < 3; ++k) {
            if (fds[k].revents != 0) {
                const ssize_t n = read(fds[k].fd, buffer, sizeof buffer);
                if (n > 0) {
                    (k == 1 ? result.out : result.err).append(buffer, static_cast<std::size_t>(n));
                } else {
                    (k == 1 ? outOpen : errOpen) = false;
                }
            }
        }
        if (CountPrompts(result.screen) > answered + (signalled ? 1 : 0)) {
            if (signal != 0 && !signalled) {
                kill(pid, signal);
                signalled = true;
            } else if (answered < answers.size()) {
                const std::string line = answers[answered++] + "\n";
                if (write(master, line.data(), line.size()) != static_cast<ssize_t>(line.size())) {
                    break;
                }
            }
        }
        if (!exited && waitpid(pid, &status, WNOHANG) == pid) {
            exited = true;
        }
    }
    if (!exited) {
        waitpid(pid, &status, 0);
    }
    // Whatever is still to be read from the terminal.
    while (true) {
        pollfd fd{master, POLLIN, 0};
        if (poll(&fd, 1, 0) <= 0 || (fd.revents & POLLIN) == 0) {
            break;
        }
        const ssize_t n = read(master, buffer, sizeof buffer);
        if (n <= 0) {
            break;
        }
        result.screen.append(buffer, static_cast<std::size_t>(n));
    }
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    result.termSignal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    if (tcgetattr(slave, &settings) == 0) {
        result.echoAfter = (settings.c_lflag & ECHO) != 0;
    }
    close(out[0]);
    close(err[0]);
    close(slave);
    close(master);
    return result;
}

} // namespace quillmere::test
