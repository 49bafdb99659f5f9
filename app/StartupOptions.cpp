#include "app/StartupOptions.h"

#include <cstring>
#include <ostream>

namespace quillmere {

bool HandleStartupOptions(int argc, const char* const* argv, std::ostream& out, int& status)
{
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--version") == 0) {
            out << "quillmere " << QUILLMERE_VERSION << '\n';
            status = 0;
            return true;
        }
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            out << "usage: quillmere [PICTURE] | --help | --version\n\n"
                   "Opens the Quillmere window, which hides messages and files in BMP, PNG and\n"
                   "JPEG pictures; every command is in the window. With PICTURE, the window opens\n"
                   "it at start, as its Open command does. quillmere-cli does the same from the\n"
                   "command line. The window speaks the language that LANGUAGE, LC_ALL,\n"
                   "LC_MESSAGES or LANG names (the first one set) when it has a translation for\n"
                   "it (Chinese: zh_CN), and English otherwise. The manual is quillmere(1).\n\n"
                   "options:\n"
                   "  -h, --help     show this help and exit\n"
                   "  --version      show the version and exit\n"
                   "Qt's own options (-platform NAME, -style NAME, ...) are accepted as well.\n";
            status = 0;
            return true;
        }
    }
    return false;
}

bool StartupPicture(const std::vector<std::string>& arguments, std::string& picture, std::string& error)
{
    picture.clear();
    error.clear();
    bool namesOnly = false;
    for (std::size_t i = 1; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        // "--" ends the options, so that a picture whose name starts with "-" can be named.
        if (!namesOnly && argument == "--") {
            namesOnly = true;
            continue;
        }
        if (!namesOnly && argument.size() > 1 && argument[0] == '-')
            error = "unknown option " + argument;
        else if (!picture.empty())
            error = "only one picture can be opened";
        else if (argument.empty())
            error = "the picture's name is empty";
        if (!error.empty()) {
            picture.clear();
            return false;
        }
        picture = argument;
    }
    return true;
}

} // namespace quillmere
