#include "Connection.h"

#include "Device.h"
#include "FramingV1.h"
#include "FramingV2.h"

#include <poll.h>

namespace emu {

Connection::Connection(int id, std::unique_ptr<Link> link, Device& device, const EmulatorOptions& options)
    : m_id(id), m_link(std::move(link)), m_device(device), m_options(options)
{
    if (options.framing == EmulatorOptions::Framing::V1)
        m_framing = std::make_unique<FramingV1>(*this, options.plainTransfer, options.v1RepeatMs, options.v1Repeats, options.byteTimeoutMs);
    else if (options.framing == EmulatorOptions::Framing::V2)
        m_framing = std::make_unique<FramingV2>(*this, options.byteTimeoutMs);
    m_device.log().note(m_id, "connected: " + m_link->describe());
}

Connection::~Connection() { m_device.log().note(m_id, "disconnected"); }

void Connection::restart()
{
    m_out.clear();
    m_framing.reset();
    if (m_options.framing == EmulatorOptions::Framing::V1)
        m_framing = std::make_unique<FramingV1>(*this, m_options.plainTransfer, m_options.v1RepeatMs, m_options.v1Repeats,
                                                m_options.byteTimeoutMs);
    else if (m_options.framing == EmulatorOptions::Framing::V2)
        m_framing = std::make_unique<FramingV2>(*this, m_options.byteTimeoutMs);
}

short Connection::pollEvents(Clock::time_point now) const
{
    short events = POLLIN;
    if (m_link->wantsWrite() || (!m_out.empty() && m_out.front().due <= now))
        events |= POLLOUT;
    return events;
}

void Connection::send(const Bytes& bytes, int delayMs, int splitMs)
{
    if (bytes.empty() || m_closing)
        return;
    Clock::time_point due = Clock::now() + std::chrono::milliseconds(delayMs);
    if (!m_out.empty() && m_out.back().due > due)
        due = m_out.back().due; // later bytes never overtake earlier ones
    if (splitMs <= 0) {
        m_out.push_back({due, bytes, 0});
        return;
    }
    for (size_t i = 0; i < bytes.size(); ++i)
        m_out.push_back({due + std::chrono::milliseconds(splitMs * static_cast<int>(i)), Bytes{bytes[i]}, 0});
}

bool Connection::flush(Clock::time_point now)
{
    // What the frame log holds of a request is in its file before the answer
    // leaves: whoever has the answer may read the log.
    if (!m_out.empty() && m_out.front().due <= now)
        m_device.log().flush();
    while (!m_out.empty() && m_out.front().due <= now) {
        Chunk& c = m_out.front();
        ssize_t n = m_link->writeSome(c.data.data() + c.offset, c.data.size() - c.offset);
        if (n < 0)
            return false;
        if (n == 0)
            return true;
        c.offset += static_cast<size_t>(n);
        if (c.offset == c.data.size())
            m_out.pop_front();
    }
    return true;
}

bool Connection::onReadable(Clock::time_point now)
{
    uint8_t buffer[4096];
    while (true) {
        ssize_t n = m_link->readSome(buffer, sizeof buffer);
        if (n < 0)
            return false;
        if (n == 0)
            break;
        size_t offset = 0;
        if (!m_framing) {
            if (buffer[0] == 0x8F && !m_options.plainTransfer)
                m_framing = std::make_unique<FramingV2>(*this, m_options.byteTimeoutMs);
            else
                m_framing = std::make_unique<FramingV1>(*this, m_options.plainTransfer, m_options.v1RepeatMs,
                                                        m_options.v1Repeats, m_options.byteTimeoutMs);
        }
        m_framing->feed(buffer + offset, static_cast<size_t>(n), now);
        if (m_closing)
            return true;
        // A short read took everything there was: no second read only to
        // learn that nothing more came (poll says when it does).
        if (static_cast<size_t>(n) < sizeof buffer && !m_link->buffersInput())
            break;
    }
    // An answer made just now is due now, not at the next turn of the loop.
    return flush(Clock::now());
}

bool Connection::onWritable(Clock::time_point now) { return flush(now); }

void Connection::onTimer(Clock::time_point now)
{
    if (m_framing) {
        auto d = m_framing->deadline();
        if (d && *d <= now)
            m_framing->onTimer(now);
    }
    flush(now);
}

std::optional<Clock::time_point> Connection::deadline() const
{
    std::optional<Clock::time_point> d;
    if (m_framing)
        d = m_framing->deadline();
    if (!m_out.empty() && (!d || m_out.front().due < *d))
        d = m_out.front().due;
    return d;
}

} // namespace emu
