#include "app/CCarrierApp.h"

int main(int argc, char* argv[])
{
    quillmere::CCarrierApp app(argc, argv);
    return app.InitInstance();
}
