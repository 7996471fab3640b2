// The corvo executable: makes sure the standard descriptors are open, takes the terminal and
// runs the program, which ends inside its exit sequence or on the error stop.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "app/program.h"
#include "platform/lifecycle.h"
#include "platform/terminal/terminal.h"

int main() {
    if (const int error = corvo::lifecycle::OpenClosedStandardDescriptors(); error != 0) {
        std::fprintf(stderr, "corvo: cannot open /dev/null for a closed standard descriptor: %s\n",
                     std::strerror(error));
        return EXIT_FAILURE;
    }
    corvo::terminal::Open();
    corvo::RunProgram();
}
