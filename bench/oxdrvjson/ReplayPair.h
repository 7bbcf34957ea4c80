#pragma once
// The floor of the driver benchmarks: recorded exchanges of bytes played over
// a bare loopback TCP socket pair made once. For each exchange the client
// writes the request's bytes and reads the answer's; a peer thread reads the
// request and writes the answer.

#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace oxbench {

struct Exchange {
    std::string request;
    std::string answer;
};

class ReplayPair {
public:
    // The peer answers `rounds` plays of the whole list.
    ReplayPair(std::vector<Exchange> exchanges, int rounds);
    ~ReplayPair();
    ReplayPair(const ReplayPair&) = delete;
    ReplayPair& operator=(const ReplayPair&) = delete;

    // Plays the list `rounds` times; the milliseconds it took (-1 on a failure).
    double run(int rounds);

private:
    std::vector<Exchange> exchanges_;
    int client_ = -1, server_ = -1;
    std::thread peer_;
};

// Whole sizes over a socket; false when the peer went away.
bool sendAll(int fd, const char* data, std::size_t size);
bool receiveAll(int fd, char* data, std::size_t size);

double milliseconds(std::chrono::steady_clock::duration d);

} // namespace oxbench
