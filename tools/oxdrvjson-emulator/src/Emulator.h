#pragma once

#include "CommandRecord.h"
#include "Connection.h"
#include "ControlServer.h"
#include "Device.h"
#include "DeviceTables.h"
#include "EmulatorOptions.h"
#include "ErrorTexts.h"
#include "FaultPlan.h"
#include "FrameLog.h"
#include "Register.h"

#include <map>
#include <memory>
#include <openssl/ssl.h>

namespace emu {

// The emulator process: the register and its faults, the transport (TCP, TLS or
// a terminal), the connections, the control interface and the event loop.
class Emulator {
public:
    explicit Emulator(const EmulatorOptions& options);
    ~Emulator();
    // Loads the data, opens the logs, listens; prints the ports. False with a message.
    bool start(std::string& error);
    // Serves until SIGTERM, SIGINT or the control command "quit"; returns the exit code.
    int run();

private:
    bool listenTcp(std::string& error);
    bool openTerminal(std::string& error);
    void accept();
    bool control(const std::string& line, std::vector<std::string>& reply, std::string& error);
    // The register's power went and came back: every network connection drops, the
    // terminal forgets what it half received, the document being formed is lost.
    void powerCycle();

    EmulatorOptions m_options;
    DeviceTables m_tables;
    ErrorTexts m_errors;
    FaultPlan m_faults;
    CommandRecord m_record;
    FrameLog m_log;
    std::unique_ptr<Register> m_register;
    std::unique_ptr<Device> m_device;
    ControlServer m_control;
    int m_listener = -1;
    int m_terminalSlave = -1;
    SSL_CTX* m_tls = nullptr;
    std::map<int, std::unique_ptr<Connection>> m_connections; // by connection id
    std::unique_ptr<Connection> m_terminal;
    int m_nextId = 1;
};

} // namespace emu
