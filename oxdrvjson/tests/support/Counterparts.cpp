#include "support/Counterparts.h"

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

#ifndef OXDRV_EMULATOR_PATH
#error "OXDRV_EMULATOR_PATH must name the register emulator"
#endif

namespace oxtest {

const std::string& testCertificates()
{
    // The folder is a static of its own, declared first, because the initialiser of path writes
    // into it. If that initialiser throws, path stays uninitialised and the next call runs the
    // command again in the same folder.
    static TempDir dir;
    static const std::string path = [] {
        const std::string command = std::string("python3 ") + OXDRV_MARKING_CERTS + " " + dir.path() + " > /dev/null";
        if (std::system(command.c_str()) != 0)
            throw std::runtime_error("making the test certificates failed");
        return dir.path();
    }();
    return path;
}

Emulator::Emulator(const std::string& transport, std::vector<std::string> extra) : transport(transport)
{
    static TempDir logs;
    static int counter = 0;
    // The counter keeps the logs of several emulators apart in the one folder: frames-1.log,
    // frames-2.log and so on.
    logPath = logs.path() + "/frames-" + std::to_string(++counter) + ".log";
    std::vector<std::string> argv{OXDRV_EMULATOR_PATH, "--transport", transport, "--log", logPath};
    if (transport == "tls") {
        const std::string& certs = testCertificates();
        argv.insert(argv.end(), {"--cert", certs + "/server.pem", "--key", certs + "/server.key"});
    }
    argv.insert(argv.end(), extra.begin(), extra.end());
    // Over a pseudo-terminal there is no port to wait for; the value of PTY later becomes the path
    // in the serial URI.
    std::vector<std::string> expect{"CONTROL", transport == "pty" ? "PTY" : "LISTENING"};
    process = std::make_unique<ChildProcess>(argv, expect);
    if (!process->started())
        throw std::runtime_error("the register emulator did not start: " + process->output());
    control = std::make_unique<LineControl>(process->port("CONTROL"));
}

std::string Emulator::uri(const std::string& framing, const std::string& query) const
{
    // q never ends up empty: either the default time-out goes in here or the query brings its own.
    // Over tcp, "v2" with no query gives "?timeout=3000&protocol=v2", while "v1" with
    // "timeout=500" gives just "?timeout=500".
    std::string q = query.find("timeout=") == std::string::npos ? "timeout=3000" : "";
    if (framing == "v2")
        q += std::string(q.empty() ? "" : "&") + "protocol=v2";
    if (!query.empty())
        q += std::string(q.empty() ? "" : "&") + query;
    if (transport == "pty")
        return "serial://" + process->value("PTY") + "?baudrate=115200&" + q;
    const std::string port = process->value("LISTENING");
    if (transport == "tls")
        return "tls://127.0.0.1:" + port + "?ca_path=" + testCertificates() + "/ca.pem&" + q;
    return "tcp://127.0.0.1:" + port + "?" + q;
}

std::string Emulator::frameLog() const
{
    std::ifstream in(logPath);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

MarkingStandin::MarkingStandin(std::vector<std::string> extra)
{
    std::vector<std::string> argv{"python3", OXDRV_MARKING_STANDIN, "--cert-dir", testCertificates()};
    argv.insert(argv.end(), extra.begin(), extra.end());
    process = std::make_unique<ChildProcess>(argv, std::vector<std::string>{"CONTROL", "LISTENING"});
    if (!process->started())
        throw std::runtime_error("the marking stand-in did not start: " + process->output());
    control = std::make_unique<LineControl>(process->port("CONTROL"));
    port = process->port("LISTENING");
}

OfdStandin::OfdStandin(std::vector<std::string> extra)
{
    std::vector<std::string> argv{"python3", OXDRV_OFD_STANDIN};
    argv.insert(argv.end(), extra.begin(), extra.end());
    process = std::make_unique<ChildProcess>(argv, std::vector<std::string>{"CONTROL", "LISTENING"});
    if (!process->started())
        throw std::runtime_error("the operator stand-in did not start: " + process->output());
    control = std::make_unique<LineControl>(process->port("CONTROL"));
    port = process->port("LISTENING");
}

} // namespace oxtest
