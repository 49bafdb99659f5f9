#include "cli/CliHelp.h"

namespace quillmere {

namespace {

struct CommandText
{
    const char* command;
    const char* about;
    const char* options; // without --password-file and --help, which follow
    bool password;       // whether the command takes a password
};

// One entry per command; a new command adds its entry here.
constexpr CommandText kTexts[] = {
    {"extract",
     "Writes an item unlocked by the password out: a message's text to standard output, a file\n"
     "under the last part of its stored name into the current folder. An existing file is\n"
     "replaced only with --force; a file is written whole or not at all.\n",
     "  --item N              the item's directory index, as list shows it (required)\n"
     "  -o PATH               write to PATH instead ('-': standard output)\n"
     "  --force               replace PATH when it exists\n",
     true},
    {"hide",
     "Hides a message (a subject and a text) or a whole file under a password and saves the\n"
     "carrier as a 24-bit BMP to OUT.bmp, which may be the carrier itself. A file's name is\n"
     "stored as its title. Asked on the terminal, the password is asked twice.\n",
     "  -o OUT.bmp            where to save the carrier (required)\n"
     "  --message SUBJECT     hide a message with this subject (1 to 255 bytes)\n"
     "  --text TEXT           the message's text (empty without it)\n"
     "  --text-file FILE      read the message's text from FILE ('-': standard input)\n"
     "  --file PATH           hide this file\n",
     true},
    {"info",
     "Shows the picture's size, its bits per pixel, how many bytes it can hide, how many\n"
     "items it holds and the space they use. Needs no password.\n",
     "  --json                one JSON object instead of the table\n", false},
    {"list",
     "Lists the items hidden under the password: index, date, kind, length and title. Items\n"
     "of other passwords stay invisible; a password that opens nothing lists nothing.\n",
     "  --json                one JSON object with an \"items\" array instead of the table\n", true},
    {"remove",
     "Removes an item unlocked by the password; the items behind it move up to close the gap.\n"
     "Saves the carrier as a 24-bit BMP to OUT.bmp, which may be the carrier itself.\n",
     "  --item N              the item's directory index, as list shows it (required)\n"
     "  -o OUT.bmp            where to save the carrier (required)\n",
     true},
};

constexpr const char* kPasswordOption =
    "  --password-file FILE  the password is the first line of FILE ('-': standard input);\n"
    "                        without it $QUILLMERE_PASSWORD, else asked on the terminal\n";
constexpr const char* kHelpOption = "  -h, --help            show this help\n";

} // namespace

std::string CommandHelp(const std::string& command)
{
    for (const CommandText& entry : kTexts) {
        if (command == entry.command) {
            return std::string("\n") + entry.about + "\noptions:\n" + entry.options +
                   (entry.password ? kPasswordOption : "") + kHelpOption;
        }
    }
    return {};
}

} // namespace quillmere
