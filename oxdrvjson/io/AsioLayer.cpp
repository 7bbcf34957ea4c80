#include "io/AsioLayer.h"

#include "log/Log.h"

#include <boost/asio/read.hpp>
#include <boost/asio/write.hpp>
#include <spdlog/logger.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace oxtools {
namespace {

std::vector<boost::asio::mutable_buffer> asAsio(std::vector<MutableBuffer>& buffers)
{
    std::vector<boost::asio::mutable_buffer> out;
    out.reserve(buffers.size());
    for (auto& b : buffers)
        out.emplace_back(b.data, b.size);
    return out;
}

std::vector<boost::asio::const_buffer> asAsio(const std::vector<ConstBuffer>& buffers)
{
    std::vector<boost::asio::const_buffer> out;
    out.reserve(buffers.size());
    for (const auto& b : buffers)
        out.emplace_back(b.data, b.size);
    return out;
}

template <class Buffers>
std::size_t totalSize(const Buffers& buffers)
{
    return boost::asio::buffer_size(buffers);
}

} // namespace

template <class Stream>
ASIOLayer<Stream>::ASIOLayer(std::shared_ptr<spdlog::logger> logger, bool merge)
    : IoLayer(std::move(logger), merge, LOG_FLAGS() & LogDump), stream_(context_)
{
}

template <class Stream>
ASIOLayer<Stream>::~ASIOLayer() = default;

template <class Stream>
void ASIOLayer<Stream>::run(std::chrono::nanoseconds duration)
{
    try {
        context_.restart();
        const auto deadline = std::chrono::steady_clock::now() + duration;
        while (context_.run_one_until(deadline)) {
        }
        if (context_.stopped())
            return;
        boost::system::error_code ignored;
        stream_.cancel(ignored);
        context_.run();
    } catch (const boost::system::system_error& e) {
        logger_->error("{}", e.code().message());
    } catch (const std::exception& e) {
        logger_->error("{}", e.what());
    }
}

// A read cut by the deadline reports what arrived, a write 0; any other error
// closes the layer.
template <class Stream>
long long ASIOLayer<Stream>::finish(const boost::system::error_code& result, std::size_t transferred, bool read)
{
    if (!result)
        return static_cast<long long>(transferred);
    if (result == boost::asio::error::operation_aborted)
        return read ? static_cast<long long>(transferred) : 0;
    if (read)
        logger_->error("read problem: {}", result.message());
    else
        logger_->error("write problem: {}", result.message());
    IoLayer::close();
    return -1;
}

template <class Stream>
template <class Buffers>
long long ASIOLayer<Stream>::doAsioRead(const Buffers& buffers, std::size_t& transferred, bool all)
{
    boost::system::error_code result;
    transferred = 0;
    useNonBlockingDescriptor();
    const std::size_t atLeast = all ? totalSize(buffers) : 1;
    boost::asio::async_read(stream_, buffers, boost::asio::transfer_at_least(atLeast),
                            [&](const boost::system::error_code& ec, std::size_t n) {
                                result = ec;
                                transferred = n;
                            });
    run(timeout());
    return finish(result, transferred, true);
}

template <class Stream>
template <class Buffers>
long long ASIOLayer<Stream>::doAsioWrite(const Buffers& buffers, std::size_t& transferred, bool all)
{
    boost::system::error_code result;
    transferred = 0;
    useNonBlockingDescriptor();
    const std::size_t atLeast = all ? totalSize(buffers) : 1;
    boost::asio::async_write(stream_, buffers, boost::asio::transfer_at_least(atLeast),
                             [&](const boost::system::error_code& ec, std::size_t n) {
                                 result = ec;
                                 transferred = n;
                             });
    run(timeout());
    return finish(result, transferred, false);
}

template <class Stream>
long long ASIOLayer<Stream>::failure(int error, bool read)
{
    const boost::system::error_code ec = error == 0 ? boost::system::error_code(boost::asio::error::eof)
                                                    : boost::system::error_code(error, boost::system::system_category());
    return finish(ec, 0, read);
}

// Waits until the descriptor is ready for `events` or the time-out passes.
static int waitReady(int fd, short events, std::chrono::milliseconds timeout)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        pollfd p{fd, events, 0};
        const int r = ::poll(&p, 1, static_cast<int>(std::max<long long>(0, left.count())));
        if (r >= 0 || errno != EINTR)
            return r < 0 ? -errno : r;
    }
}

template <class Stream>
void ASIOLayer<Stream>::forgetDescriptorState()
{
    blockingReads_ = false;
    receiveTimeout_ = std::chrono::milliseconds(-1);
}

template <class Stream>
void ASIOLayer<Stream>::useBlockingReads()
{
    if (blockingReads_)
        return;
    const int fd = stream_.native_handle();
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0 && ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) == 0)
        blockingReads_ = true;
}

template <class Stream>
void ASIOLayer<Stream>::useNonBlockingDescriptor()
{
    if (!blockingReads_ || !stream_.is_open())
        return;
    const int fd = stream_.native_handle();
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0)
        ::fcntl(fd, F_SETFL, flags | O_NONBLOCK);
    blockingReads_ = false;
}

template <class Stream>
long long ASIOLayer<Stream>::directRead(char* data, std::size_t size)
{
    const int fd = stream_.native_handle();
    if (!stream_.is_open())
        return failure(EBADF, true);
    ssize_t n;
    if (isSocket()) {
        // One blocking recv() with the time-out as its deadline, instead of
        // poll() and then recv(): one system call per read.
        const std::chrono::milliseconds wait = timeout();
        if (wait.count() <= 0) {
            n = ::recv(fd, data, size, MSG_DONTWAIT);
        } else {
            if (wait != receiveTimeout_) {
                timeval tv{};
                tv.tv_sec = static_cast<time_t>(wait.count() / 1000);
                tv.tv_usec = static_cast<suseconds_t>((wait.count() % 1000) * 1000);
                if (::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv) != 0)
                    return failure(errno, true);
                receiveTimeout_ = wait;
            }
            useBlockingReads();
            n = ::recv(fd, data, size, blockingReads_ ? 0 : MSG_DONTWAIT);
        }
    } else {
        const int ready = waitReady(fd, POLLIN, timeout());
        if (ready < 0)
            return failure(-ready, true);
        if (ready == 0)
            return 0;
        n = ::read(fd, data, size);
    }
    if (n > 0)
        return n;
    if (n == 0 && size > 0)
        return failure(0, true); // the peer closed the connection
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR))
        return 0; // the deadline passed with nothing to read
    return failure(n < 0 ? errno : 0, true);
}

template <class Stream>
long long ASIOLayer<Stream>::directWrite(const char* data, std::size_t size)
{
    const int fd = stream_.native_handle();
    if (!stream_.is_open())
        return failure(EBADF, false);
    for (bool waited = false;; waited = true) {
        const ssize_t n = isSocket() ? ::send(fd, data, size, MSG_DONTWAIT | MSG_NOSIGNAL) : ::write(fd, data, size);
        if (n >= 0)
            return n;
        if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)
            return failure(errno, false);
        if (waited)
            return 0;
        const int ready = waitReady(fd, POLLOUT, timeout());
        if (ready < 0)
            return failure(-ready, false);
        if (ready == 0)
            return 0;
    }
}

template <class Stream>
long long ASIOLayer<Stream>::doWrite(const char* data, std::size_t size)
{
    return directWrite(data, size);
}

template <class Stream>
long long ASIOLayer<Stream>::doRead(char* data, std::size_t size)
{
    return directRead(data, size);
}

template <class Stream>
bool ASIOLayer<Stream>::doWriteAll(const char* data, std::size_t size, std::size_t& written)
{
    return doAsioWrite(boost::asio::buffer(data, size), written, true) == static_cast<long long>(size);
}

template <class Stream>
bool ASIOLayer<Stream>::doReadAll(char* data, std::size_t size, std::size_t& got)
{
    return doAsioRead(boost::asio::buffer(data, size), got, true) == static_cast<long long>(size);
}

template <class Stream>
long long ASIOLayer<Stream>::doRead(std::vector<MutableBuffer>& buffers)
{
    std::size_t t = 0;
    return doAsioRead(asAsio(buffers), t, false);
}

template <class Stream>
long long ASIOLayer<Stream>::doWrite(const std::vector<ConstBuffer>& buffers)
{
    std::size_t t = 0;
    return doAsioWrite(asAsio(buffers), t, false);
}

template <class Stream>
bool ASIOLayer<Stream>::doReadAll(std::vector<MutableBuffer>& buffers, std::size_t& got)
{
    const auto asio = asAsio(buffers);
    return doAsioRead(asio, got, true) == static_cast<long long>(totalSize(asio));
}

template <class Stream>
bool ASIOLayer<Stream>::doWriteAll(const std::vector<ConstBuffer>& buffers, std::size_t& written)
{
    const auto asio = asAsio(buffers);
    return doAsioWrite(asio, written, true) == static_cast<long long>(totalSize(asio));
}

template <class Stream>
bool ASIOLayer<Stream>::doClear()
{
    boost::system::error_code ec;
    const std::size_t waiting = pendingInput(ec);
    if (ec) {
        logger_->error("{}", ec.message());
        return false;
    }
    if (waiting == 0)
        return true;
    logger_->warn("{} bytes in recv buffer, clearing now", waiting);
    std::vector<char> scratch(waiting);
    const long long r = this->doRead(scratch.data(), waiting);
    const bool ok = r > 0 && static_cast<std::size_t>(r) == waiting;
    logger_->debug(ok ? "cleared ok" : "unable to clear ok");
    return ok;
}

template class ASIOLayer<SerialStream>;
template class ASIOLayer<TcpStream>;

} // namespace oxtools
