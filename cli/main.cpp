#include "cli/CliApp.h"

#include <iostream>

int main(int argc, char** argv)
{
    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i) {
        args.emplace_back(argv[i]);
    }
    quillmere::CliStreams io{std::cin, std::cout, std::cerr};
    const int status = quillmere::CCliApp::Run(args, io);
    std::cout.flush();
    // A failed write of the results (a full disk, a closed pipe) is a failure too.
    if (!std::cout.good() && status == quillmere::CLI_EXIT_OK) {
        std::cerr << "quillmere-cli: cannot write to standard output\n";
        return quillmere::CLI_EXIT_WRITE;
    }
    return status;
}
