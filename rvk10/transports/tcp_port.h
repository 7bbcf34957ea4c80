#pragma once

#include <string>

#include "transports/abstract_port.h"

namespace Rvk10::Ports {

// The settings of a TCP/IP link: host, port, connection time-out (10000 ms while unset or
// negative), whether bytes and errors are logged, and the log category (tag).
class TcpPort : public AbstractPort {
public:
    static const char *const TAG;

    // A new TCP port owned by the caller; the fast kind (the protocol detector's) behaves as
    // the normal one on this platform.
    static TcpPort *create(bool fast, const std::string &tag);

    explicit TcpPort(const std::string &tag) : AbstractPort(LIBRVK_PORT_TCPIP), m_tag(tag) {}

    int subtype() const override { return 2; }

    void setLog(bool value) { m_log = value; }
    bool isLog() const { return m_log; }
    void setHost(const std::wstring &host) { m_host = host; }
    const std::wstring &host() const { return m_host; }
    void setPort(int port) { m_port = port; }
    int port() const { return m_port; }
    void setConnectionTimeout(int milliseconds) { m_connectionTimeout = milliseconds; }
    int connectionTimeout() const { return m_connectionTimeout < 0 ? 10000 : m_connectionTimeout; }
    const std::string &tag() const { return m_tag; }

private:
    bool m_log = true;
    std::wstring m_host;
    int m_port = 0;
    int m_connectionTimeout = -1;
    std::string m_tag;
};

}
