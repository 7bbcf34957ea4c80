#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace emu {

// Command-line switches of the emulator (see README.md).
struct EmulatorOptions {
    enum class Transport { Tcp, Tls, Pty };
    enum class Framing { Auto, V1, V2 };

    Transport transport = Transport::Tcp;
    std::string bind = "127.0.0.1";
    int port = 0;
    std::string certFile, keyFile;
    std::string ptyPath;            // an existing terminal (one end of a socat pair); empty: make a pty
    Framing framing = Framing::Auto;
    bool plainTransfer = false;     // framing version 1 connections start in plain transfer
    int controlPort = 0;
    std::string logFile;            // hex log of every frame; "-" for standard error
    std::string recordFile;         // one line per command
    bool quiet = false;             // no command record at all (benchmarks): "commands" answers nothing
    std::vector<std::string> faults;
    int v1RepeatMs = 1000;          // framing version 1: repeat an unacknowledged answer after this long (0: never)
    int v1Repeats = 2;
    int byteTimeoutMs = 500;        // a frame whose bytes stop coming for this long is dropped

    uint32_t operatorPassword = 1;
    uint32_t adminPassword = 30;
    int model = 0;
    uint64_t modelFlags = (1ull << 1) | (1ull << 3) | (1ull << 4) | (1ull << 6) | (1ull << 13) | (1ull << 15)
        | (1ull << 22) | (1ull << 23) | (1ull << 24) | (1ull << 25) | (1ull << 26) | (1ull << 36) | (1ull << 37)
        | (1ull << 42) | (1ull << 43) | (1ull << 44) | (1ull << 45) | (1ull << 46);
    int maxCmdLength = 255;
    bool noModelParams = false;     // answer 0x37 to 0xF7
    bool ffd12 = true;              // registration results in the 1.2 layout
    bool addTaxes = false;          // the receipt close carries the four additional tax sums
    int printPolls = 0;             // status queries that report printing after a printing command
    bool sessionOpen = false;
    std::string ofdHost = "127.0.0.1";
    int ofdPort = 0;
    int ofdTimeoutS = 5;
    int ofdBlock = 128;
    uint64_t serialNumber = 1234567890123ull;
    std::string fsNumber = "9999078900012345";
    std::string inn = "7700000000";
    std::string rnm = "0000000001012345";
    int64_t clockOffsetS = 0;
    std::array<uint8_t, 3> fwDate{15, 3, 24}; // firmware date of the long status: day, month, year, unchecked

    // Parses argv; false with a message for a bad switch. help is set by --help.
    bool parse(int argc, char** argv, std::string& error, bool& help);
    static std::string usage();
};

} // namespace emu
