#pragma once

#include "Link.h"

#include <openssl/ssl.h>

namespace emu {

// A TLS server connection over an accepted, non-blocking TCP socket (OpenSSL).
// The handshake runs as bytes arrive; reads and writes wait for it.
class TlsLink : public Link {
public:
    TlsLink(int fd, SSL_CTX* context, std::string description);
    ~TlsLink() override;
    int fd() const override { return m_fd; }
    ssize_t readSome(uint8_t* buffer, size_t size) override;
    ssize_t writeSome(const uint8_t* data, size_t size) override;
    bool wantsWrite() const override { return m_wantWrite; }
    bool buffersInput() const override { return true; }
    std::string describe() const override { return m_description; }

private:
    bool handshake();
    int m_fd;
    SSL* m_ssl = nullptr;
    bool m_ready = false;
    bool m_failed = false;
    bool m_wantWrite = false;
    std::string m_description;
};

} // namespace emu
