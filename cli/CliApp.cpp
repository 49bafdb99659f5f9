#include "cli/CliApp.h"

#include "cli/CliHelp.h"
#include "cli/Utf8Text.h"

#include <algorithm>
#include <cstring>
#include <ostream>

namespace quillmere {

namespace {

std::vector<CliCommand>& Commands()
{
    // Function-local so that registration from other files' static
    // initialisers never sees an unconstructed list.
    static std::vector<CliCommand> commands;
    return commands;
}

const CliCommand* Find(const std::string& name)
{
    for (const CliCommand& command : Commands()) {
        if (name == command.name) {
            return &command;
        }
    }
    return nullptr;
}

} // namespace

bool CCliApp::Register(const CliCommand& command)
{
    auto& commands = Commands();
    commands.push_back(command);
    std::sort(commands.begin(), commands.end(),
              [](const CliCommand& a, const CliCommand& b) { return std::strcmp(a.name, b.name) < 0; });
    return true;
}

bool CCliApp::IsHelp(const std::string& word)
{
    return word == "-h" || word == "--help";
}

void CCliApp::PrintUsage(std::ostream& out)
{
    out << "usage: quillmere-cli COMMAND [ARGUMENTS]\n"
           "       quillmere-cli --help | --version\n\n"
           "commands:\n";
    for (const CliCommand& command : Commands()) {
        out << "  " << command.name << ' ' << command.usage << "\n      " << command.summary << '\n';
    }
    out << "\npassword (list, hide, extract, remove): the first line of --password-file FILE\n"
           "  ('-' reads standard input), else $QUILLMERE_PASSWORD, else asked on the terminal\n"
           "\nexit status: 0 success, 1 usage or invalid input, 2 carrier or file cannot be opened,\n"
           "  3 not enough free space, 4 no such item unlocked, 5 output cannot be written (or the carrier\n"
           "  is being written by another program), 6 item damaged, 7 not enough memory (or another\n"
           "  internal failure)\n"
           "\n'quillmere-cli COMMAND --help' describes a command's options; the manual is quillmere-cli(1).\n";
}

int CCliApp::Fail(CliStreams& io, int status, const std::string& message)
{
    io.err << "quillmere-cli: " << PrintableText(message) << '\n';
    return status;
}

int CCliApp::PrintCommandUsage(CliStreams& io, const std::string& command)
{
    if (const CliCommand* found = Find(command)) {
        io.out << "usage: quillmere-cli " << found->name << ' ' << found->usage << '\n' << CommandHelp(found->name);
    }
    return CLI_EXIT_OK;
}

int CCliApp::UsageError(CliStreams& io, const std::string& command, const std::string& message)
{
    io.err << "quillmere-cli: " << PrintableText(message) << '\n';
    if (const CliCommand* found = Find(command)) {
        io.err << "usage: quillmere-cli " << found->name << ' ' << found->usage << '\n';
    } else {
        PrintUsage(io.err);
    }
    return CLI_EXIT_USAGE;
}

int CCliApp::Run(const std::vector<std::string>& args, CliStreams& io)
{
    if (args.empty()) {
        return UsageError(io, {}, "no command given");
    }
    const std::string& first = args.front();
    if (IsHelp(first)) {
        PrintUsage(io.out);
        return CLI_EXIT_OK;
    }
    if (first == "--version") {
        io.out << "quillmere-cli " << QUILLMERE_VERSION << '\n';
        return CLI_EXIT_OK;
    }
    const CliCommand* command = Find(first);
    if (command == nullptr) {
        return UsageError(io, {}, "unknown command '" + first + "'");
    }
    return command->run(std::vector<std::string>(args.begin() + 1, args.end()), io);
}

} // namespace quillmere
