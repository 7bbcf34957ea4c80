/*
 * Plays recorded requests and answers between two threads over one socket pair. Both sides walk
 * the same list in the same order and take sizes from it, so no framing is parsed. The rounds
 * given to run must not add up to more than the constructor's count, after which the peer stops
 * answering.
 */
#include "ReplayPair.h"

#include "support/Loopback.h"

#include <sys/socket.h>
#include <unistd.h>

#include <tuple>

namespace oxbench {

bool sendAll(int fd, const char* data, std::size_t size)
{
    while (size > 0) {
        // send may take only part of the data, hence the loop; MSG_NOSIGNAL turns a closed peer
        // into an error return instead of SIGPIPE.
        const ssize_t n = ::send(fd, data, size, MSG_NOSIGNAL);
        if (n <= 0)
            return false;
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

bool receiveAll(int fd, char* data, std::size_t size)
{
    while (size > 0) {
        const ssize_t n = ::recv(fd, data, size, 0);
        if (n <= 0)
            return false;
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

double milliseconds(std::chrono::steady_clock::duration d)
{
    return std::chrono::duration<double, std::milli>(d).count();
}

ReplayPair::ReplayPair(std::vector<Exchange> exchanges, int rounds) : exchanges_(std::move(exchanges))
{
    std::tie(client_, server_) = oxtest::loopbackPair();
    // Started last, since the thread uses the sockets and the list at once.
    peer_ = std::thread([this, rounds] {
        std::string request;
        for (int round = 0; round < rounds; ++round)
            for (const Exchange& e : exchanges_) {
                request.resize(e.request.size());
                if (!receiveAll(server_, request.data(), request.size()) ||
                    !sendAll(server_, e.answer.data(), e.answer.size()))
                    return;
            }
    });
}

ReplayPair::~ReplayPair()
{
    ::shutdown(client_, SHUT_RDWR);
    // The shutdown above wakes a peer blocked in recv; the sockets are closed only after it has
    // ended.
    peer_.join();
    ::close(client_);
    ::close(server_);
}

double ReplayPair::run(int rounds)
{
    std::string answer;
    const auto start = std::chrono::steady_clock::now();
    for (int round = 0; round < rounds; ++round)
        for (const Exchange& e : exchanges_) {
            answer.resize(e.answer.size());
            if (!sendAll(client_, e.request.data(), e.request.size()) ||
                !receiveAll(client_, answer.data(), answer.size()))
                return -1;
        }
    return milliseconds(std::chrono::steady_clock::now() - start);
}

} // namespace oxbench
