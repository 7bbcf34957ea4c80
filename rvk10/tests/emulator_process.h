#pragma once

#include <string>
#include <sys/types.h>
#include <vector>

// The register emulator (tools/rvk10-emulator) run by a test: a protocol 5.0 register (or
// 2.x) on a free loopback port and, when asked, a pseudo terminal. Control commands go over
// its control port (see its README); it is stopped with the object.
class EmulatorProcess {
public:
    explicit EmulatorProcess(const std::vector<std::string> &arguments = {});
    ~EmulatorProcess();
    EmulatorProcess(const EmulatorProcess &) = delete;
    EmulatorProcess &operator=(const EmulatorProcess &) = delete;

    // How long the emulator may take to say where it listens.
    static constexpr int StartSeconds = 30;

    bool started() const { return m_port > 0 || !m_pty.empty(); }
    pid_t pid() const { return m_pid; }
    int port() const { return m_port; }
    const std::string &pty() const { return m_pty; }
    // One control command; its answer line ("OK ..." or "ERR ...").
    std::string control(const std::string &command);
    // The commands the register has taken so far (its "queries" count), -1 when the
    // emulator does not answer with one.
    long commandsReceived();
    // Ends the process at once (SIGKILL), as a register that is switched off.
    void kill();
    // A settings JSON text that reaches this emulator over TCP (model 500 unless given).
    std::string tcpSettings(int model = 500) const;
    std::string serialSettings(int model = 500) const;

    static std::string executable();

private:
    pid_t m_pid = -1;
    int m_port = 0;
    int m_controlPort = 0;
    int m_control = -1;
    std::string m_pty;
};
