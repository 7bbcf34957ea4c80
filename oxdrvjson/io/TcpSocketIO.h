#pragma once
// A register (or the fiscal data operator's server) over TCP: a host and port,
// or a socket descriptor the host application already connected.

#include "io/AsioLayer.h"

#include <cstdint>
#include <string>

namespace oxtools {

class TcpSocketIO : public ASIOLayer<TcpStream> {
public:
    TcpSocketIO(const std::string& host, unsigned short port);
    explicit TcpSocketIO(int fd);
    ~TcpSocketIO() override;

    bool opened() const override;
    bool is_reliable() const override;
    void nodelay(bool on);
    void keepalive(bool on);

protected:
    bool doOpen() override;
    void doClose() override;
    std::size_t pendingInput(boost::system::error_code& ec) override;
    bool isSocket() const override { return true; }

private:
    // Non-blocking descriptor after connecting; the direct reads switch it
    // to blocking reads with a receive time-out.
    void prepareTransfers();
    std::string host_;
    std::uint16_t port_ = 0;
};

} // namespace oxtools
