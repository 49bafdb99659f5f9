#include <cstdio>
#include <cstring>

int main(int argc, char** argv)
{
    if (argc >= 2 && (std::strcmp(argv[1], "--version") == 0)) {
        std::printf("quillmere-cli %s\n", QUILLMERE_VERSION);
        return 0;
    }
    std::printf("usage: quillmere-cli COMMAND CARRIER [options]\n");
    return argc >= 2 && std::strcmp(argv[1], "--help") == 0 ? 0 : 1;
}
