#pragma once

#include <string>

namespace Rvk10::Ports {

// Sends ICMP echo requests (the marking server's reachability check).
class IcmpPort {
public:
    static const char *const TAG;

    // A new ICMP port owned by the caller (an unprivileged ping socket).
    static IcmpPort *create(const std::string &tag);
    // The Internet checksum of RFC 1071 over `length` bytes.
    static unsigned short checksum(const unsigned short *data, int length);

    explicit IcmpPort(const std::string &tag) : m_tag(tag) {}
    virtual ~IcmpPort() = default;
    IcmpPort(const IcmpPort &) = delete;
    IcmpPort &operator=(const IcmpPort &) = delete;

    // Throws Utils::Exception 2 where the system allows no ping socket.
    virtual void open() = 0;
    virtual void close() = 0;
    // The echo time in milliseconds, or -1.
    virtual int ping(const std::wstring &host, int timeoutMs, int size) = 0;

    void setLog(bool value) { m_log = value; }
    bool isLog() const { return m_log; }
    const std::string &tag() const { return m_tag; }

private:
    bool m_log = true;
    std::string m_tag;
};

}
