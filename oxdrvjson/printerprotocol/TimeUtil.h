#pragma once
// Small time helpers of the marking-check client.

#include <chrono>
#include <ctime>

namespace oxdrv {

class elapsed_timer {
public:
    elapsed_timer() : start_(std::chrono::steady_clock::now()) {}
    void start() { start_ = std::chrono::steady_clock::now(); }
    std::chrono::steady_clock::duration elapsed() const { return std::chrono::steady_clock::now() - start_; }

private:
    std::chrono::steady_clock::time_point start_;
};

// Broken-down UTC time of t (thread-safe).
inline std::tm gmtime(std::time_t t)
{
    std::tm result{};
    gmtime_r(&t, &result);
    return result;
}

} // namespace oxdrv
