#include "app/CCarrierApp.h"
#include "app/StartupOptions.h"

#include <iostream>

int main(int argc, char* argv[])
{
    int status = 0;
    if (quillmere::HandleStartupOptions(argc, argv, std::cout, status)) {
        return std::cout.flush() ? status : 1;
    }
    quillmere::CCarrierApp app(argc, argv);
    return app.InitInstance();
}
