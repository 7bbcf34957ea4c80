#pragma once
// The test counterparts of the driver library under tools/: the register
// emulator, the marking-check service stand-in and the fiscal data operator
// stand-in, started on loopback with ports chosen by the system.

#include "support/ChildProcess.h"

#include <memory>
#include <string>
#include <vector>

namespace oxtest {

// Certificates of the marking stand-in's test CA, made once per process.
const std::string& testCertificates();

struct Emulator {
    // transport: "tcp", "tls" or "pty"; extra switches appended.
    explicit Emulator(const std::string& transport, std::vector<std::string> extra = {});
    std::unique_ptr<ChildProcess> process;
    std::unique_ptr<LineControl> control;
    std::string transport;
    std::string logPath;
    // The connection URI of the register for a framing ("v1" or "v2").
    std::string uri(const std::string& framing, const std::string& query = {}) const;
    std::string frameLog() const;
};

struct MarkingStandin {
    explicit MarkingStandin(std::vector<std::string> extra = {});
    std::unique_ptr<ChildProcess> process;
    std::unique_ptr<LineControl> control;
    int port = 0;
};

struct OfdStandin {
    explicit OfdStandin(std::vector<std::string> extra = {});
    std::unique_ptr<ChildProcess> process;
    std::unique_ptr<LineControl> control;
    int port = 0;
};

} // namespace oxtest
