/*
 * Carries the byte stream over a TCP socket that is either connected here or adopted from a
 * descriptor. Both ways set the same socket options and call prepareTransfers before data flows.
 * The socket itself is the record of the state: opened asks it, and doOpen returns at once when it
 * is already open, which is how an adopted connection passes through the normal open. A failed
 * connect therefore has to close the socket again.
 */
#include "io/TcpSocketIO.h"

#include "log/Log.h"

#include <boost/asio/connect.hpp>
#include <boost/asio/ip/address.hpp>
#include <fmt/format.h>
#include <spdlog/logger.h>

#include <array>

#include <sys/socket.h>

namespace oxtools {
namespace {

std::string loggerName(const void* self)
{
    // fmt formats void pointers but not arbitrary object pointers, hence the parameter type.
    return fmt::format("TcpSocketIO_{}", self);
}

} // namespace

TcpSocketIO::TcpSocketIO(const std::string& host, unsigned short port)
    : ASIOLayer(getLog(loggerName(this)), !(LOG_FLAGS() & LogNoMerge)), host_(host), port_(port)
{
}

TcpSocketIO::TcpSocketIO(int fd) : ASIOLayer(getLog(loggerName(this)), !(LOG_FLAGS() & LogNoMerge))
{
    try {
        stream_.assign(boost::asio::ip::tcp::v4(), fd);
    } catch (const std::exception& e) {
        logger_->error("unable to make socket from tcpfd: {} -> {}", fd, e.what());
        // A fresh stream makes the is_open test below fail, so a descriptor that could not be
        // adopted leaves the layer closed.
        stream_ = TcpStream(context_);
    } catch (...) {
        logger_->error("unable to make socket from tcpfd: {} -> {}", fd, "unknown error");
        stream_ = TcpStream(context_);
    }
    if (stream_.is_open()) {
        nodelay(true);
        keepalive(true);
        // Done here because doOpen returns early for an open socket and would skip it.
        prepareTransfers();
        // An adopted connection is usable at once: the layer counts as open.
        open();
    }
}

TcpSocketIO::~TcpSocketIO()
{
    // Closed while this class's doClose can still be reached by the virtual call.
    close();
}

bool TcpSocketIO::opened() const
{
    return stream_.is_open();
}

bool TcpSocketIO::is_reliable() const
{
    return true;
}

// A refused option is logged and does not fail the connection.
void TcpSocketIO::nodelay(bool on)
{
    boost::system::error_code ec;
    stream_.set_option(boost::asio::ip::tcp::no_delay(on), ec);
    if (ec)
        logger_->error("unable to set {} {} option for socket: {}", "nodelay", on, ec.message());
    logger_->info("set socket {} to {}", "nodelay", on);
}

void TcpSocketIO::keepalive(bool on)
{
    boost::system::error_code ec;
    stream_.set_option(boost::asio::socket_base::keep_alive(on), ec);
    if (ec)
        logger_->error("unable to set {} {} option for socket: {}", "keepalive", on, ec.message());
    logger_->info("set socket {} to {}", "keepalive", on);
}

bool TcpSocketIO::doOpen()
{
    if (stream_.is_open())
        return true;
    // Starts as an error: if the time runs out before a handler stores its result, the attempt
    // counts as failed.
    boost::system::error_code result = boost::system::errc::make_error_code(boost::system::errc::bad_address);
    boost::system::error_code parseError;
    const auto address = boost::asio::ip::make_address(host_, parseError);
    if (!parseError) {
        stream_.async_connect(boost::asio::ip::tcp::endpoint(address, port_),
                              [&](const boost::system::error_code& ec) { result = ec; });
    } else {
        boost::asio::ip::tcp::resolver resolver(context_);
        const auto endpoints = resolver.resolve(host_, std::to_string(port_));
        // Tries the resolved endpoints one after another until one accepts; the handler gets the
        // final outcome.
        boost::asio::async_connect(stream_, endpoints,
                                   [&](const boost::system::error_code& ec, const boost::asio::ip::tcp::endpoint&) {
                                       result = ec;
                                   });
    }
    run(timeout());
    if (!result) {
        nodelay(true);
        keepalive(true);
        prepareTransfers();
        return true;
    }
    boost::system::error_code closeError;
    // The attempt has opened the socket; left open, it would make the next doOpen report success.
    stream_.close(closeError);
    if (closeError)
        logger_->error("{}", closeError.message());
    return false;
}

void TcpSocketIO::doClose()
{
    try {
        // The sending side ends first, so the peer sees the end of data. Unread input is then
        // drained, since closing a socket that still holds some can make the system send a reset,
        // which may cost the peer data it has not read yet.
        stream_.shutdown(boost::asio::socket_base::shutdown_send);
        // Data already waiting is taken and dropped, without waiting for more.
        std::array<char, 256> scratch{};
        while (::recv(stream_.native_handle(), scratch.data(), scratch.size(), MSG_DONTWAIT) > 0) {
        }
        stream_.shutdown(boost::asio::socket_base::shutdown_receive);
    } catch (const boost::system::system_error& e) {
        logger_->error("{}", e.what());
    }
    // Runs also when a shutdown above threw, for example because the peer had already gone.
    boost::system::error_code ec;
    stream_.close(ec);
    if (ec)
        logger_->error("{}", ec.message());
}

std::size_t TcpSocketIO::pendingInput(boost::system::error_code& ec)
{
    return stream_.available(ec);
}

void TcpSocketIO::prepareTransfers()
{
    forgetDescriptorState();
    boost::system::error_code ignored;
    stream_.non_blocking(true, ignored);
}

} // namespace oxtools
