/*
 * Carries a byte stream over TLS on a non-blocking TCP socket that this class owns. doOpen builds
 * the OpenSSL context, connects the socket, runs the handshake and then judges the certificate;
 * doWrite and doRead repeat their OpenSSL call until it succeeds, fails or runs out of time. When
 * OpenSSL asks for socket readiness, waitFor polls for it against a deadline fixed at the start of
 * the operation. Each failed step of an open calls release, which puts the handles back to their
 * initial state so that another open can start afresh.
 */
#include "io/SslSocketIO.h"

#include "log/Log.h"

#include <fmt/format.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>
#include <spdlog/logger.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace oxtools {
namespace {

using Clock = std::chrono::steady_clock;

// OpenSSL writes to the socket with plain send(): a peer that went away would
// raise SIGPIPE and end the host process. The signal is blocked in this
// thread while OpenSSL runs, and one it raised is taken back.
class SigpipeGuard {
public:
    SigpipeGuard()
    {
        sigset_t pipe;
        sigemptyset(&pipe);
        sigaddset(&pipe, SIGPIPE);
        sigset_t pending;
        sigpending(&pending);
        // A SIGPIPE already pending before the guard belongs to somebody else; the destructor then
        // leaves it in place.
        pendingBefore_ = sigismember(&pending, SIGPIPE) == 1;
        pthread_sigmask(SIG_BLOCK, &pipe, &saved_);
    }
    ~SigpipeGuard()
    {
        if (!pendingBefore_) {
            sigset_t pipe;
            sigemptyset(&pipe);
            sigaddset(&pipe, SIGPIPE);
            const timespec zero{0, 0};
            // The signal has to be consumed before the old mask returns, or it would be delivered
            // at that moment. The zero time-out makes this a check without waiting.
            while (sigtimedwait(&pipe, nullptr, &zero) == SIGPIPE) {
            }
        }
        // Restores the whole previous mask, so a thread that already blocked SIGPIPE keeps it
        // blocked and nested guards work.
        pthread_sigmask(SIG_SETMASK, &saved_, nullptr);
    }

private:
    sigset_t saved_{};
    bool pendingBefore_ = false;
};

int remainingMs(Clock::time_point deadline)
{
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    // Clamped at 0 because poll takes a negative time-out as "wait forever". Fractions are cut
    // off: 0.9 ms left counts as 0.
    return left < 0 ? 0 : static_cast<int>(left);
}

bool isIpAddress(const std::string& host)
{
    // Sized for IPv6, the larger of the two forms. Only bare literals match: "::1" does, "[::1]"
    // does not.
    unsigned char buffer[sizeof(in6_addr)];
    return inet_pton(AF_INET, host.c_str(), buffer) == 1 || inet_pton(AF_INET6, host.c_str(), buffer) == 1;
}

} // namespace

SslSocketIO::SslSocketIO(const std::string& host, unsigned short port, const std::string& ca_path, bool verify,
                         std::string cn_host)
    : IoLayer(getLog(fmt::format("SslSocketIO_{}", static_cast<const void*>(this))), !(LOG_FLAGS() & LogDump),
              LOG_FLAGS() & LogDump),
      host_(host), port_(port), caPath_(ca_path), verify_(verify), certificateHost_(std::move(cn_host))
{
}

SslSocketIO::~SslSocketIO()
{
    close();
    // Repeating the release is harmless, since it resets each handle it frees.
    release();
}

bool SslSocketIO::is_reliable() const
{
    return true;
}

std::string SslSocketIO::default_cert_path()
{
    return "/etc/ssl/certs/ca-certificates.crt";
}

// Takes the oldest entry of OpenSSL's error queue and empties the rest, so a later failure is not
// explained by a stale entry. With an empty queue the text comes from errno, so call it before
// anything that may change errno.
std::string SslSocketIO::lastError() const
{
    const unsigned long code = ERR_get_error();
    ERR_clear_error();
    if (code == 0)
        return std::strerror(errno);
    char text[256];
    ERR_error_string_n(code, text, sizeof text);
    return text;
}

void SslSocketIO::release()
{
    if (ssl_) {
        // SSL_set_fd leaves the descriptor's ownership with the caller, so SSL_free does not close
        // it and the socket is closed separately below.
        SSL_free(ssl_);
        ssl_ = nullptr;
    }
    if (context_) {
        SSL_CTX_free(context_);
        context_ = nullptr;
    }
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
    connected_ = false;
}

bool SslSocketIO::connectSocket(Clock::time_point deadline)
{
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    const std::string service = std::to_string(port_);
    const int rc = ::getaddrinfo(host_.c_str(), service.c_str(), &hints, &found);
    if (rc != 0) {
        logger_->error("connect to {}:{} failed: {}", host_, port_, gai_strerror(rc));
        return false;
    }
    bool ok = false;
    // Tries the resolved addresses in order until one connects. They share one deadline: with 10 s
    // in all, an address that used up 4 s leaves 6 s for the rest.
    for (addrinfo* a = found; a && !ok; a = a->ai_next) {
        fd_ = ::socket(a->ai_family, a->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, a->ai_protocol);
        if (fd_ < 0)
            continue;
        if (::connect(fd_, a->ai_addr, a->ai_addrlen) == 0) {
            ok = true;
        } else if (errno == EINPROGRESS) {
            // A non-blocking connect goes on in the background, and the socket becomes writable
            // when it ends, whether it succeeded or not. SO_ERROR tells the two apart.
            pollfd p{fd_, POLLOUT, 0};
            if (::poll(&p, 1, remainingMs(deadline)) == 1) {
                int error = 0;
                socklen_t length = sizeof error;
                ::getsockopt(fd_, SOL_SOCKET, SO_ERROR, &error, &length);
                ok = error == 0;
                errno = error;
            } else {
                errno = ETIMEDOUT;
            }
        }
        if (!ok) {
            ::close(fd_);
            fd_ = -1;
        }
    }
    ::freeaddrinfo(found);
    if (!ok) {
        logger_->error("connect to {}:{} failed: {}", host_, port_, std::strerror(errno));
        return false;
    }
    // Small writes go out at once instead of being held back to be merged.
    const int on = 1;
    ::setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    return true;
}

// A hang-up or socket error also makes poll return 1; the repeated OpenSSL call then meets the
// error and reports it.
bool SslSocketIO::waitFor(int sslError, Clock::time_point deadline)
{
    const short events = sslError == SSL_ERROR_WANT_WRITE ? POLLOUT : POLLIN;
    pollfd p{fd_, events, 0};
    const int left = remainingMs(deadline);
    if (left <= 0)
        return false;
    return ::poll(&p, 1, left) == 1;
}

bool SslSocketIO::doOpen()
{
    // Declared first so that it is destroyed last and covers every way out of the function.
    const SigpipeGuard noSigpipe;
    if (connected_) {
        logger_->warn("already connected!?");
        return true;
    }
    if (caPath_.empty() && verify_) {
        logger_->error("empty/invalid ca_cert path");
        return false;
    }
    // One deadline spans connecting and handshake: after 3 s of a 10 s time-out spent on the
    // connection, 7 s remain for the handshake.
    const auto deadline = Clock::now() + timeout();
    context_ = SSL_CTX_new(TLS_client_method());
    if (!context_) {
        logger_->error("SSL_CTX_new failed: {}", lastError());
        release();
        return false;
    }
    SSL_CTX_set_min_proto_version(context_, TLS1_2_VERSION);
    if (SSL_CTX_load_verify_locations(context_, caPath_.empty() ? nullptr : caPath_.c_str(), nullptr) != 1) {
        logger_->error("SSL_CTX_load_verify_locations failed: {}", lastError());
        release();
        return false;
    }
    // The handshake completes whatever the certificate; the verification
    // result is judged afterwards.
    SSL_CTX_set_verify(context_, SSL_VERIFY_NONE, nullptr);
    logger_->debug("Connecting to ssl://{}:{}...", host_, port_);
    if (!connectSocket(deadline)) {
        release();
        return false;
    }
    ssl_ = SSL_new(context_);
    if (!ssl_ || SSL_set_fd(ssl_, fd_) != 1) {
        logger_->error("SSL_new failed {}", lastError());
        release();
        return false;
    }
    // The name the certificate must match can differ from the host connected to, for instance when
    // the host is given as an address.
    const std::string& name = certificateHost_.empty() ? host_ : certificateHost_;
    X509_VERIFY_PARAM* param = SSL_get0_param(ssl_);
    // An address is compared with the certificate's IP entries. Server name indication is defined
    // for DNS names, so it is sent in the other branch only.
    if (isIpAddress(name)) {
        X509_VERIFY_PARAM_set1_ip_asc(param, name.c_str());
    } else {
        SSL_set_tlsext_host_name(ssl_, name.c_str());
        if (X509_VERIFY_PARAM_set1_host(param, name.c_str(), 0) != 1) {
            logger_->error("SSL_set1_host failed {}", lastError());
            release();
            return false;
        }
    }
    // On a non-blocking socket SSL_connect returns early whenever it needs the network, and is
    // called again once the socket is ready.
    for (;;) {
        const int r = SSL_connect(ssl_);
        if (r == 1)
            break;
        const int error = SSL_get_error(ssl_, r);
        if ((error == SSL_ERROR_WANT_READ || error == SSL_ERROR_WANT_WRITE) && waitFor(error, deadline))
            continue;
        // A WANT code here means that waitFor gave up, so the message says time-out; other codes
        // are explained by the error queue.
        logger_->error("SSL handshake failed {}",
                       error == SSL_ERROR_WANT_READ || error == SSL_ERROR_WANT_WRITE ? "timeout..." : lastError());
        release();
        return false;
    }
    // With SSL_VERIFY_NONE the handshake succeeds even for a bad certificate, so this check is
    // what enforces verify_. It runs before connected_ is set.
    const long verification = SSL_get_verify_result(ssl_);
    if (verification != X509_V_OK) {
        if (verify_) {
            logger_->error("unable to verify peer cert: {}", X509_verify_cert_error_string(verification));
            release();
            return false;
        }
        logger_->warn("unable to verify peer cert failed, verification=skip, continue anyway");
    }
    logger_->debug("ssl handshake done!");
    connected_ = true;
    return true;
}

void SslSocketIO::doClose()
{
    release();
}

long long SslSocketIO::doWrite(const char* data, std::size_t size)
{
    const SigpipeGuard noSigpipe;
    if (!ssl_)
        return -1;
    const auto deadline = Clock::now() + timeout();
    for (;;) {
        // A retry must pass the same buffer and length, as OpenSSL requires by default; the loop
        // changes neither.
        const int r = SSL_write(ssl_, data, static_cast<int>(size));
        if (r > 0)
            return r;
        const int error = SSL_get_error(ssl_, r);
        if ((error == SSL_ERROR_WANT_READ || error == SSL_ERROR_WANT_WRITE) && waitFor(error, deadline))
            continue;
        logger_->error("SSL_write failed {}",
                       error == SSL_ERROR_WANT_READ || error == SSL_ERROR_WANT_WRITE ? "timeout..." : lastError());
        return -1;
    }
}

long long SslSocketIO::doRead(char* data, std::size_t size)
{
    const SigpipeGuard noSigpipe;
    if (!ssl_)
        return -1;
    const auto deadline = Clock::now() + timeout();
    // A time-out of zero or less fails at once, even if decrypted data is already waiting.
    if (timeout().count() <= 0) {
        logger_->error("timeout...");
        return -1;
    }
    for (;;) {
        const int r = SSL_read(ssl_, data, static_cast<int>(size));
        if (r > 0)
            return r;
        const int error = SSL_get_error(ssl_, r);
        if (error == SSL_ERROR_WANT_READ || error == SSL_ERROR_WANT_WRITE) {
            if (waitFor(error, deadline))
                continue;
            logger_->error("SSL_read failed {}", "timeout...");
            return -1;
        }
        // The peer ended the TLS session in an orderly way with close_notify. SSL_shutdown answers
        // it before the layer closes.
        if (error == SSL_ERROR_ZERO_RETURN) {
            logger_->error("peer closing connection...");
            SSL_shutdown(ssl_);
            // ssl_ must not be used after the close, since doClose frees it; hence the immediate
            // return.
            IoLayer::close();
            return -1;
        }
        // Peeked, not taken, so that lastError can still report the entry further down.
        const unsigned long pending = ERR_peek_error();
        // A connection cut without close_notify shows up either as a system error with an empty
        // queue or as an unexpected-EOF reason, depending on the OpenSSL in use.
        if ((error == SSL_ERROR_SYSCALL && pending == 0) ||
            (error == SSL_ERROR_SSL && ERR_GET_REASON(pending) == SSL_R_UNEXPECTED_EOF_WHILE_READING)) {
            logger_->error("peer closed connection");
            ERR_clear_error();
            IoLayer::close();
            return -1;
        }
        logger_->error("SSL_read failed {}", lastError());
        // A broken TLS stream cannot carry anything more.
        IoLayer::close();
        return -1;
    }
}

} // namespace oxtools
