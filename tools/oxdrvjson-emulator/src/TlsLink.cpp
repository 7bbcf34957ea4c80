/*
 * Serves one TLS connection without blocking. Reads and writes first push the handshake on, then
 * return a byte count, 0 for "try again later" or -1 once the link has failed; m_failed is never
 * reset. m_wantWrite records that OpenSSL waits for the socket to become writable.
 */
#include "TlsLink.h"

#include <openssl/err.h>
#include <unistd.h>

namespace emu {

TlsLink::TlsLink(int fd, SSL_CTX* context, std::string description) : m_fd(fd), m_description(std::move(description))
{
    m_ssl = SSL_new(context);
    if (!m_ssl || SSL_set_fd(m_ssl, fd) != 1)
        m_failed = true;
    else
        SSL_set_accept_state(m_ssl);
}

TlsLink::~TlsLink()
{
    // SSL_set_fd() does not hand the descriptor over, so SSL_free() leaves it open and it is
    // closed separately afterwards.
    if (m_ssl)
        SSL_free(m_ssl);
    if (m_fd >= 0)
        ::close(m_fd);
}

bool TlsLink::handshake()
{
    if (m_ready)
        return true;
    // SSL_get_error() also looks at the thread's error queue, where an old entry would make a mere
    // wait look like a failure.
    ERR_clear_error();
    int r = SSL_do_handshake(m_ssl);
    if (r == 1) {
        m_ready = true;
        m_wantWrite = false;
        return true;
    }
    int e = SSL_get_error(m_ssl, r);
    if (e == SSL_ERROR_WANT_READ) {
        m_wantWrite = false;
    } else if (e == SSL_ERROR_WANT_WRITE) {
        m_wantWrite = true;
    } else {
        m_failed = true;
    }
    return false;
}

ssize_t TlsLink::readSome(uint8_t* buffer, size_t size)
{
    if (m_failed)
        return -1;
    if (!handshake())
        return m_failed ? -1 : 0;
    ERR_clear_error();
    int n = SSL_read(m_ssl, buffer, static_cast<int>(size));
    if (n > 0)
        return n;
    int e = SSL_get_error(m_ssl, n);
    if (e == SSL_ERROR_WANT_READ)
        return 0;
    if (e == SSL_ERROR_WANT_WRITE) {
        m_wantWrite = true;
        return 0;
    }
    // The peer's orderly close ends here too and is reported as -1.
    m_failed = true;
    return -1;
}

ssize_t TlsLink::writeSome(const uint8_t* data, size_t size)
{
    if (m_failed)
        return -1;
    if (!handshake())
        return m_failed ? -1 : 0;
    ERR_clear_error();
    int n = SSL_write(m_ssl, data, static_cast<int>(size));
    if (n > 0) {
        m_wantWrite = false;
        return n;
    }
    int e = SSL_get_error(m_ssl, n);
    if (e == SSL_ERROR_WANT_WRITE) {
        m_wantWrite = true;
        return 0;
    }
    if (e == SSL_ERROR_WANT_READ)
        return 0;
    m_failed = true;
    return -1;
}

} // namespace emu
