// Register emulator for the tests of the oxdrvjson driver library: a register
// that speaks framing versions 1 and 2 over TCP, TLS or a pty, keeps a small
// register state and can be told to misbehave. See README.md.
#include "Emulator.h"
#include "EmulatorOptions.h"

#include <cstdio>

int main(int argc, char** argv)
{
    emu::EmulatorOptions options;
    std::string error;
    bool help = false;
    if (!options.parse(argc, argv, error, help)) {
        std::fprintf(stderr, "%s\n%s", error.c_str(), emu::EmulatorOptions::usage().c_str());
        return 2;
    }
    if (help) {
        std::printf("%s", emu::EmulatorOptions::usage().c_str());
        return 0;
    }
    emu::Emulator emulator(options);
    if (!emulator.start(error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 2;
    }
    return emulator.run();
}
