#pragma once

#include <atomic>
#include <chrono>
#include <fcntl.h>
#include <functional>
#include <future>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

#include "both_at_once.h"
#include "librvk10.h"
#include "transports/posix_tcp_port.h"

// librvk_close may come from another thread at any moment of an open. Each round opens the
// handle on another thread and closes it here over and over until that open has returned (done
// or failed); every close succeeds and the handle ends each round closed.
inline void closeOverAndOverWhileItOpens(void *handle, int rounds)
{
    for (int round = 0; round < rounds; ++round) {
        auto opening = std::async(std::launch::async, [&] { return librvk_open(handle); });
        int closes = 0;
        do {
            EXPECT_EQ(librvk_close(handle), 0);
            ++closes;
        } while (opening.wait_for(std::chrono::seconds(0)) != std::future_status::ready);
        const int opened = opening.get();
        EXPECT_TRUE(opened == 0 || opened == -1) << "round " << round;
        EXPECT_EQ(librvk_close(handle), 0);
        EXPECT_EQ(librvk_is_opened(handle), 0) << "round " << round << " after " << closes << " closes";
    }
}

// A file that a call reads while something else happens on another thread (a close of the
// device, say): a named pipe whose writer, once the call has opened it, runs `meanwhile` and then
// ends the file, empty. So the call is inside its request, before it writes anything, when
// `meanwhile` runs.
class FileReadMeanwhile {
public:
    FileReadMeanwhile(std::string path, std::function<void()> meanwhile) : m_path(std::move(path))
    {
        ::unlink(m_path.c_str());
        EXPECT_EQ(::mkfifo(m_path.c_str(), 0600), 0) << m_path;
        m_writer = std::thread([this, meanwhile = std::move(meanwhile)] {
            const int fd = ::open(m_path.c_str(), O_WRONLY | O_CLOEXEC);
            if (!m_released)
                meanwhile();
            if (fd >= 0)
                ::close(fd);
        });
    }
    ~FileReadMeanwhile()
    {
        // A call that never read the file leaves the writer waiting for a reader: this is one.
        m_released = true;
        const int fd = ::open(m_path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        m_writer.join();
        if (fd >= 0)
            ::close(fd);
        ::unlink(m_path.c_str());
    }
    FileReadMeanwhile(const FileReadMeanwhile &) = delete;
    FileReadMeanwhile &operator=(const FileReadMeanwhile &) = delete;

    const std::string &path() const { return m_path; }

private:
    std::string m_path;
    std::atomic<bool> m_released{false};
    std::thread m_writer;
};

// The moments of a request at which the request tests close the device from another thread:
// before anything is written (while the request reads the file it sends, a FileReadMeanwhile)
// and while its answer is awaited.
enum class CloseMoment { WhileItReadsTheFileItSends, WhileItWaitsForTheAnswer };

struct CloseMomentCase {
    const char *name;
    CloseMoment moment;
};

inline constexpr CloseMomentCase closeMoments[] = {
    {"while it reads the file it sends", CloseMoment::WhileItReadsTheFileItSends},
    {"while it waits for the answer", CloseMoment::WhileItWaitsForTheAnswer},
};

// A TCP port that tells when the thread of a call closes it (a device does so as it begins to
// connect again, just before its pause), and whose next write on that thread fails when asked
// (as a write into a connection that broke does).
class PortClosedByTheCall : public Rvk10::Ports::PosixTcpPort {
public:
    PortClosedByTheCall() : PosixTcpPort(Rvk10::Ports::TcpPort::TAG), m_closed(m_closedByTheCall.get_future()) {}

    void close() override
    {
        PosixTcpPort::close();
        if (std::this_thread::get_id() == m_call.load() && !m_told.exchange(true))
            m_closedByTheCall.set_value();
    }
    int write(const unsigned char *data, std::size_t size) override
    {
        if (std::this_thread::get_id() == m_call.load() && m_failWrite.exchange(false))
            return -1;
        return PosixTcpPort::write(data, size);
    }

    // What runs on the calling thread from now on is the call.
    void callHere() { m_call = std::this_thread::get_id(); }
    void failTheCallsNextWrite() { m_failWrite = true; }
    // Whether the call's thread closed the port (waited for a minute at most: a safety net).
    bool closedByTheCall() { return m_closed.wait_for(std::chrono::minutes(1)) == std::future_status::ready; }

private:
    std::atomic<std::thread::id> m_call{};
    std::atomic<bool> m_failWrite{false};
    std::atomic<bool> m_told{false};
    std::promise<void> m_closedByTheCall;
    std::future<void> m_closed;
};

// The code `call` ended with, run on a thread of its own that `whileItRuns` may act on (a call
// still running a minute after `whileItRuns` returned ends the program, see returnedWithinAMinute).
template <class Call, class Meanwhile>
int codeOfCallOnAnotherThread(Call call, Meanwhile whileItRuns)
{
    auto running = std::async(std::launch::async, std::move(call));
    whileItRuns();
    return returnedWithinAMinute(running, "A call has not returned a minute after it was closed");
}
