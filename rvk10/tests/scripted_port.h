/*
 * Lets framing code run with no real link behind it. Test and code under test meet on state
 * guarded by one mutex: feed() queues input and wakes a blocked reader, while write() records
 * output and hands it to the responder, which may call feed() so that the answer is queued before
 * write() returns. After breakLink() writes fail at once, but reads still deliver what is queued
 * before they fail.
 */
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <vector>

#include "transports/abstract_port.h"

// An in-memory byte port for the framing tests: bytes given to feed() are read back within
// the port's time-out, everything written is kept, and an optional responder answers writes.
class ScriptedPort : public Rvk10::Ports::AbstractPort {
public:
    explicit ScriptedPort(bool integrity = true) : AbstractPort(LIBRVK_PORT_TCPIP), m_integrity(integrity) {}

    int subtype() const override { return 2; }
    void open() override { m_open = true; }
    void close() override { m_open = false; }
    bool isOpened() const override { return m_open; }
    bool isWithIntegrityControl() const override { return m_integrity; }
    void applyWaitTimeouts() override {}
    void purge(bool) override
    {
        // Only unread input is dropped; recorded frames stay.
        std::lock_guard<std::mutex> guard(m_mutex);
        m_in.clear();
    }
    int write(const unsigned char *data, std::size_t size) override
    {
        std::vector<std::uint8_t> bytes(data, data + size);
        std::function<void(const std::vector<std::uint8_t> &)> responder;
        {
            std::lock_guard<std::mutex> guard(m_mutex);
            if (m_broken)
                return -1;
            m_written.insert(m_written.end(), bytes.begin(), bytes.end());
            // One entry for each write() call, so a test can see how the caller split its output.
            m_frames.push_back(bytes);
            responder = m_responder;
        }
        // Called with the mutex released: a responder that calls feed() locks the same
        // non-recursive mutex and would deadlock under the guard.
        if (responder)
            responder(bytes);
        return static_cast<int>(size);
    }
    int read(unsigned char *buffer, std::size_t size) override
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        // Waits for the whole request, then settles for what is there: with size 4 and two bytes
        // queued it returns 2 after the time-out, and 0 if nothing came.
        m_wake.wait_for(lock, std::chrono::milliseconds(timeout()), [&] { return m_in.size() >= size || m_broken; });
        if (m_in.empty() && m_broken)
            return -1;
        std::size_t n = 0;
        while (n < size && !m_in.empty()) {
            buffer[n++] = m_in.front();
            m_in.pop_front();
        }
        return static_cast<int>(n);
    }
    bool waitReadable(int timeoutMs) override
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        // A broken link also counts as readable, so the caller goes on to read() and gets its -1.
        return m_wake.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return !m_in.empty() || m_broken; });
    }

    void feed(const std::vector<std::uint8_t> &bytes)
    {
        {
            std::lock_guard<std::mutex> guard(m_mutex);
            m_in.insert(m_in.end(), bytes.begin(), bytes.end());
        }
        m_wake.notify_all();
    }
    void breakLink()
    {
        {
            std::lock_guard<std::mutex> guard(m_mutex);
            m_broken = true;
        }
        m_wake.notify_all();
    }
    void setResponder(std::function<void(const std::vector<std::uint8_t> &)> responder)
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        m_responder = std::move(responder);
    }
    std::vector<std::vector<std::uint8_t>> frames()
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        return m_frames;
    }
    std::size_t pending()
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        return m_in.size();
    }

private:
    bool m_integrity;
    bool m_open = false;
    bool m_broken = false;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<std::uint8_t> m_in;
    std::vector<std::uint8_t> m_written;
    std::vector<std::vector<std::uint8_t>> m_frames;
    std::function<void(const std::vector<std::uint8_t> &)> m_responder;
};
