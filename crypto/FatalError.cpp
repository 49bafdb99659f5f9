#include "crypto/FatalError.h"

#include <cstdio>
#include <cstdlib>

namespace quillmere {

namespace {

void PrintToStandardError(const char* text)
{
    std::fprintf(stderr, "%s\n", text);
    std::fflush(stderr);
}

FatalHandler theFatalHandler = PrintToStandardError;

} // namespace

FatalHandler SetFatalHandler(FatalHandler handler)
{
    FatalHandler previous = theFatalHandler;
    theFatalHandler = handler != nullptr ? handler : PrintToStandardError;
    return previous;
}

void Fatal(const char* text)
{
    theFatalHandler(text);
    std::exit(1);
}

} // namespace quillmere
