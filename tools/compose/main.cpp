// corvo-compose: writes the module "vododara" to the path it is given. The same bytes on every
// run, so the committed music/vododara.dat is checked against it.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>

#include "tools/compose/score.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: corvo-compose OUTPUT\n");
        return 2;
    }
    try {
        const auto bytes = corvo::compose::ModuleBytes(corvo::compose::ComposeVododara());
        std::FILE* file = std::fopen(argv[1], "wb");
        if (file == nullptr) {
            std::fprintf(stderr, "corvo-compose: fopen(%s): %s\n", argv[1], std::strerror(errno));
            return 1;
        }
        const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
        const int writeErrno = errno;
        if (std::fclose(file) != 0 || !written) {
            std::fprintf(stderr, "corvo-compose: writing %s: %s\n", argv[1],
                         std::strerror(written ? errno : writeErrno));
            return 1;
        }
    } catch (const std::exception& error) {
        std::fprintf(stderr, "corvo-compose: %s\n", error.what());
        return 1;
    }
    return 0;
}
