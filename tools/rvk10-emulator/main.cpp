// Register emulator of protocols 5.0 and 2.x for tests: see README.md.
#include "AnswerTable.h"
#include "DeviceTable.h"
#include "Server.h"

#include <csignal>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

volatile int stopRequested = 0;

void onSignal(int)
{
    stopRequested = 1;
}

const char* const USAGE =
    "usage: rvk10-emulator [--tcp PORT | --no-tcp] [--pty] [--device PATH] [--control PORT]\n"
    "                      [--protocol 5|2] [--log FILE|-] [--table FILE] [--no-id-check]\n"
    "                      [--unknown-result CODE] [--fault COMMAND]...\n";

bool readFile(const std::string& path, std::string& text)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream s;
    s << in.rdbuf();
    text = s.str();
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    ServerOptions options;
    std::vector<std::string> tables;
    std::vector<std::string> faults;
    bool idCheck = true;
    std::string unknownResult;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        auto value = [&]() -> std::string {
            if (i + 1 >= argc) {
                std::fprintf(stderr, "rvk10-emulator: %s needs a value\n%s", a.c_str(), USAGE);
                std::exit(2);
            }
            return argv[++i];
        };
        if (a == "--tcp") options.tcpPort = std::atoi(value().c_str());
        else if (a == "--no-tcp") options.tcp = false;
        else if (a == "--pty") options.pty = true;
        else if (a == "--device") options.device = value();
        else if (a == "--control") options.controlPort = std::atoi(value().c_str());
        else if (a == "--log") options.logPath = value();
        else if (a == "--table") tables.push_back(value());
        else if (a == "--no-id-check") idCheck = false;
        else if (a == "--unknown-result") unknownResult = value();
        else if (a == "--fault") faults.push_back(value());
        else if (a == "--protocol") {
            const std::string p = value();
            if (p != "5" && p != "2") {
                std::fprintf(stderr, "rvk10-emulator: --protocol is 5 or 2\n");
                return 2;
            }
            options.protocol = p == "5" ? Register::Protocol::V50 : Register::Protocol::V2x;
        } else if (a == "--help" || a == "-h") {
            std::fputs(USAGE, stdout);
            return 0;
        } else {
            std::fprintf(stderr, "rvk10-emulator: unknown switch %s\n%s", a.c_str(), USAGE);
            return 2;
        }
    }

    AnswerTable table;
    std::string error;
    if (!table.load(DEVICE_TABLE, error)) {
        std::fprintf(stderr, "rvk10-emulator: built-in table: %s\n", error.c_str());
        return 2;
    }
    // Tables given later take precedence over earlier ones and over the built-in rows.
    for (const auto& path : tables) {
        std::string text;
        if (!readFile(path, text)) {
            std::fprintf(stderr, "rvk10-emulator: cannot read %s\n", path.c_str());
            return 2;
        }
        if (!table.load(text, error, true)) {
            std::fprintf(stderr, "rvk10-emulator: %s: %s\n", path.c_str(), error.c_str());
            return 2;
        }
    }

    struct sigaction sa {};
    sa.sa_handler = onSignal;
    sigaction(SIGTERM, &sa, nullptr);
    sigaction(SIGINT, &sa, nullptr);
    std::signal(SIGPIPE, SIG_IGN);
    options.stopFlag = &stopRequested;

    Server server(options, table);
    server.device().setIdCheck(idCheck);
    if (!unknownResult.empty()) {
        const std::string answer = server.command("unknown-result " + unknownResult);
        if (answer != "OK") {
            std::fprintf(stderr, "rvk10-emulator: --unknown-result: %s\n", answer.c_str());
            return 2;
        }
    }
    for (const auto& f : faults) {
        const std::string answer = server.command(f);
        if (answer.rfind("OK", 0) != 0) {
            std::fprintf(stderr, "rvk10-emulator: --fault %s: %s\n", f.c_str(), answer.c_str());
            return 2;
        }
    }
    if (!server.start(error)) {
        std::fprintf(stderr, "rvk10-emulator: %s\n", error.c_str());
        return 2;
    }
    server.run();
    return 0;
}
