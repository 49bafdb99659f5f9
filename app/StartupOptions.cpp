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
            out << "usage: quillmere [--help | --version]\n\n"
                   "Opens the Quillmere window, which hides messages and files in BMP pictures;\n"
                   "every command is in the window. quillmere-cli does the same from the command\n"
                   "line. The manual is quillmere(1).\n\n"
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

} // namespace quillmere
