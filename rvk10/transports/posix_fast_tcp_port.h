#pragma once

#include "transports/posix_tcp_port.h"

namespace Rvk10::Ports {

// The second TCP implementation (not created on this platform): no interruptible connect,
// quick acknowledgements asked before each send and each wait, and a lost connection
// re-established by itself (for up to 10 s) when automatic reconnection is on.
class PosixFastTcpPort : public PosixTcpPort {
public:
    explicit PosixFastTcpPort(const std::string &tag) : PosixTcpPort(tag) {}
    ~PosixFastTcpPort() override;

    void open() override;
    void close() override;
    int write(const unsigned char *data, std::size_t size) override;
    int read(unsigned char *buffer, std::size_t size) override;
    bool reconnect();
    // The pause between closing and reopening (1000 ms; tests shorten it).
    void setReconnectPause(int milliseconds) { m_reconnectPauseMs = milliseconds; }

protected:
    const wchar_t *className() const override { return L"PosixFastTcpPort"; }

private:
    void closeSocket();
    void quickAck();

    int m_reconnectPauseMs = 1000;
};

}
