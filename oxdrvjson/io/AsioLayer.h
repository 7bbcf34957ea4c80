#pragma once
// Reads, writes and connects as Boost.Asio asynchronous operations on the
// layer's own I/O context, run in the calling thread until they complete or
// the layer's time-out passes (then they are cancelled). No threads, no
// timers. Included only by the serial and TCP transports.

#include "io/IoLayer.h"

#include <boost/asio/basic_serial_port.hpp>
#include <boost/asio/basic_stream_socket.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>

namespace oxtools {

template <class Stream>
class ASIOLayer : public IoLayer {
public:
    ASIOLayer(std::shared_ptr<spdlog::logger> logger, bool merge);
    ~ASIOLayer() override;

protected:
    template <class Buffers>
    long long doAsioRead(const Buffers& buffers, std::size_t& transferred, bool all);
    template <class Buffers>
    long long doAsioWrite(const Buffers& buffers, std::size_t& transferred, bool all);
    void run(std::chrono::nanoseconds duration);
    long long finish(const boost::system::error_code& result, std::size_t transferred, bool read);

    long long doWrite(const char* data, std::size_t size) override;
    long long doRead(char* data, std::size_t size) override;
    bool doWriteAll(const char* data, std::size_t size, std::size_t& written) override;
    bool doReadAll(char* data, std::size_t size, std::size_t& got) override;
    long long doRead(std::vector<MutableBuffer>& buffers) override;
    long long doWrite(const std::vector<ConstBuffer>& buffers) override;
    bool doReadAll(std::vector<MutableBuffer>& buffers, std::size_t& got) override;
    bool doWriteAll(const std::vector<ConstBuffer>& buffers, std::size_t& written) override;
    bool doClear() override;

    // Bytes waiting to be read (FIONREAD, or the socket's available()).
    virtual std::size_t pendingInput(boost::system::error_code& ec) = 0;
    // Sockets take send() without SIGPIPE; serial lines write().
    virtual bool isSocket() const = 0;

    // A single read or write moves the bytes directly: the same results as
    // the asynchronous operations (what arrived by the time-out; 0 for a write
    // that could not start), in fewer system calls. A socket read is one
    // blocking recv() whose deadline is the socket's receive time-out (set
    // only when the layer's time-out changes); a serial line waits with
    // poll() and then reads. Writes never block the descriptor.
    long long directRead(char* data, std::size_t size);
    long long directWrite(const char* data, std::size_t size);
    // The descriptor is non-blocking for the asynchronous operations and
    // blocking for the direct socket reads; these switch it when needed.
    void useBlockingReads();
    void useNonBlockingDescriptor();
    // A new descriptor (connected or adopted): non-blocking, no receive time-out set.
    void forgetDescriptorState();
    // Logs a link failure (0: the peer closed the connection), closes the layer, -1.
    long long failure(int error, bool read);

    boost::asio::io_context context_{1};
    Stream stream_;

private:
    bool blockingReads_ = false;
    std::chrono::milliseconds receiveTimeout_{-1};
};

using SerialStream = boost::asio::basic_serial_port<boost::asio::any_io_executor>;
using TcpStream = boost::asio::basic_stream_socket<boost::asio::ip::tcp, boost::asio::any_io_executor>;

extern template class ASIOLayer<SerialStream>;
extern template class ASIOLayer<TcpStream>;

} // namespace oxtools
