#include "cli/CliApp.h"
#include "cli/ProcessProtection.h"

#include <exception>
#include <iostream>
#include <new>

#include <unistd.h>

int main(int argc, char** argv)
{
    quillmere::ProtectProcessMemory();
    int status = quillmere::CLI_EXIT_OK;
    try {
        std::vector<std::string> args;
        for (int i = 1; i < argc; ++i) {
            args.emplace_back(argv[i]);
        }
        quillmere::CliStreams io{std::cin, std::cout, std::cerr, isatty(STDOUT_FILENO) == 1};
        status = quillmere::CCliApp::Run(args, io);
    } catch (const std::bad_alloc&) {
        // The engine reports its own allocation failures; this is for any other.
        std::cout.flush();
        std::cerr << "quillmere-cli: not enough memory\n";
        return quillmere::CLI_EXIT_MEMORY;
    } catch (const std::exception& failure) {
        std::cout.flush();
        std::cerr << "quillmere-cli: internal error: " << failure.what() << '\n';
        return quillmere::CLI_EXIT_MEMORY;
    }
    std::cout.flush();
    // A failed write of the results (a full disk, a closed pipe) is a failure too.
    if (!std::cout.good() && status == quillmere::CLI_EXIT_OK) {
        std::cerr << "quillmere-cli: cannot write to standard output\n";
        return quillmere::CLI_EXIT_WRITE;
    }
    return status;
}
