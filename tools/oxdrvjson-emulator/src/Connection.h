#pragma once

#include "EmulatorOptions.h"
#include "FrameHost.h"
#include "Framing.h"
#include "Link.h"

#include <deque>
#include <memory>
#include <optional>

namespace emu {

// One host connection: its link, the framing that serves it (chosen by the first
// byte when the framing is automatic: 8F starts framing version 2, anything else
// version 1) and the queue of bytes waiting to go out at their time.
class Connection : public FrameHost {
public:
    Connection(int id, std::unique_ptr<Link> link, Device& device, const EmulatorOptions& options);
    ~Connection() override;

    int fd() const { return m_link->fd(); }
    short pollEvents(Clock::time_point now) const;
    // Both return false when the connection is gone.
    bool onReadable(Clock::time_point now);
    bool onWritable(Clock::time_point now);
    void onTimer(Clock::time_point now);
    std::optional<Clock::time_point> deadline() const;
    bool closing() const { return m_closing && m_out.empty(); }
    std::string describe() const { return m_link->describe(); }

    Device& device() override { return m_device; }
    int id() const override { return m_id; }
    void send(const Bytes& bytes, int delayMs, int splitMs) override;
    void closeSoon() override { m_closing = true; m_out.clear(); }
    // The register restarted: a frame half received and the bytes waiting to go are forgotten (a terminal stays).
    void restart();

private:
    struct Chunk {
        Clock::time_point due;
        Bytes data;
        size_t offset = 0;
    };
    bool flush(Clock::time_point now);

    int m_id;
    std::unique_ptr<Link> m_link;
    Device& m_device;
    const EmulatorOptions& m_options;
    std::unique_ptr<Framing> m_framing;
    std::deque<Chunk> m_out;
    bool m_closing = false;
};

} // namespace emu
