#pragma once

#include <string>
#include <vector>

namespace Rvk10::Ports {
class AbstractPort;
}

namespace Rvk10::FiscalPrinter {

// What a device implementation talks through: it owns a port and exchanges one command and
// its answer at a time in the framing of one register protocol (the protocol layers
// implement it).
class Transport {
public:
    static const std::string TAG;

    Transport();
    virtual ~Transport();

    virtual void open();
    virtual void close();
    virtual std::vector<unsigned char> query(const std::vector<unsigned char> &command, int timeout, int flags) = 0;
    virtual int lastError() const = 0;
    virtual void reset() = 0;

    Ports::AbstractPort *port() { return m_port; }
    const Ports::AbstractPort *port() const { return m_port; }
    void setPort(Ports::AbstractPort *port);
    Ports::AbstractPort *releasePort();
    bool isOpened() const;
    // An empty password keeps the protocol's default access password.
    void setAccessPassword(const std::string &password);
    const std::string &accessPassword() const { return m_accessPassword; }

    // The access password a register has from the factory.
    static const char *const DEFAULT_ACCESS_PASSWORD;

private:
    Ports::AbstractPort *m_port = nullptr;
    std::string m_accessPassword;
};

}
