#pragma once
// TLS client transport (OpenSSL): the marking-check service's HTTPS hosts, or
// a register behind TLS. Connect, handshake, reads and writes are all bounded
// by the layer's time-out.

#include "io/IoLayer.h"

#include <cstdint>
#include <string>

struct ssl_st;
struct ssl_ctx_st;

namespace oxtools {

class SslSocketIO : public IoLayer {
public:
    SslSocketIO(const std::string& host, unsigned short port, const std::string& ca_path, bool verify,
                std::string cn_host);
    ~SslSocketIO() override;

    bool is_reliable() const override;

    // The CA bundle used when a URI names none: Debian's system bundle.
    static std::string default_cert_path();

protected:
    bool doOpen() override;
    void doClose() override;
    long long doWrite(const char* data, std::size_t size) override;
    long long doRead(char* data, std::size_t size) override;

private:
    bool connectSocket(std::chrono::steady_clock::time_point deadline);
    // Waits until the socket is ready for what OpenSSL asked; false at the deadline.
    bool waitFor(int sslError, std::chrono::steady_clock::time_point deadline);
    void release();
    std::string lastError() const;

    bool connected_ = false;
    std::string host_;
    std::uint16_t port_;
    std::string caPath_;
    bool verify_;
    std::string certificateHost_;
    int fd_ = -1;
    ssl_ctx_st* context_ = nullptr;
    ssl_st* ssl_ = nullptr;
};

} // namespace oxtools
