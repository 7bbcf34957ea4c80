#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <sstream>
#include <vector>

#include "fiscal_printer/settings.h"
#include "orbek25/orbek25_transport_30.h"
#include "scripted_port.h"

// The register's side of the protocol 2.x framing, written apart from the driver's so that a
// misreading on either side shows: frames are cut and built here with a bitwise CRC-8
// (polynomial 31h, initial FFh) and the FDh escapes.
namespace P2x {

using Bytes = std::vector<std::uint8_t>;

inline Bytes hex(const char *text)
{
    Bytes bytes;
    std::istringstream in(text);
    unsigned value;
    while (in >> std::hex >> value)
        bytes.push_back(static_cast<std::uint8_t>(value));
    return bytes;
}

inline std::uint8_t crc8(const Bytes &bytes)
{
    std::uint8_t crc = 0xFF;
    for (std::uint8_t byte : bytes) {
        crc ^= byte;
        for (int bit = 0; bit < 8; ++bit)
            crc = static_cast<std::uint8_t>(crc & 0x80 ? (crc << 1) ^ 0x31 : crc << 1);
    }
    return crc;
}

inline Bytes encode(int id, const Bytes &payload, bool goodCrc = true)
{
    Bytes body{static_cast<std::uint8_t>(id)};
    body.insert(body.end(), payload.begin(), payload.end());
    body.push_back(static_cast<std::uint8_t>(crc8(body) ^ (goodCrc ? 0 : 0x5A)));
    Bytes frame{0xFE, static_cast<std::uint8_t>(payload.size() & 0x7F), static_cast<std::uint8_t>(payload.size() >> 7)};
    for (std::uint8_t byte : body) {
        if (byte == 0xFD || byte == 0xFE) {
            frame.push_back(0xFD);
            frame.push_back(byte == 0xFD ? 0xED : 0xEE);
        } else {
            frame.push_back(byte);
        }
    }
    return frame;
}

struct Packet {
    int id = -1;
    Bytes payload;
};

// One host frame, escapes undone; an unreadable one gives id -1.
inline Packet decode(const Bytes &frame)
{
    Packet packet;
    if (frame.size() < 5 || frame[0] != 0xFE)
        return packet;
    Bytes body;
    for (std::size_t i = 3; i < frame.size(); ++i) {
        if (frame[i] == 0xFD && i + 1 < frame.size())
            body.push_back(frame[++i] == 0xED ? 0xFD : 0xFE);
        else
            body.push_back(frame[i]);
    }
    const std::size_t length = static_cast<std::size_t>((frame[1] & 0x7F) | (frame[2] << 7));
    if (body.size() != length + 2 || crc8(Bytes(body.begin(), body.end() - 1)) != body.back())
        return packet;
    packet.id = body[0];
    packet.payload.assign(body.begin() + 1, body.end() - 1);
    return packet;
}

// A scripted register: each host packet takes the next step of the script, which answers
// with frames (its own transport id is the packet's); packets past the script go unanswered.
class Register {
public:
    struct Reply {
        int id;  // -1: the id of the host packet
        Bytes payload;
        bool goodCrc = true;
    };
    using Step = std::function<std::vector<Reply>(const Packet &)>;

    explicit Register(ScriptedPort *port) : m_port(port)
    {
        port->setResponder([this](const Bytes &bytes) { onWrite(bytes); });
    }

    void script(std::vector<Step> steps)
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        m_steps = std::move(steps);
        m_next = 0;
    }
    // Answers every added command past the script: the handler's answer goes back with A3h
    // (no answer when it gives none); acks, requests and aborts go unanswered.
    void answerCommands(std::function<Bytes(const Bytes &command)> handler)
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        m_commands = std::move(handler);
    }
    // The commands added so far (add packets without their five header bytes).
    std::vector<Bytes> commands()
    {
        std::vector<Bytes> result;
        for (const Packet &packet : packets())
            if (packet.payload.size() > 5 && packet.payload[0] == 0xC1)
                result.emplace_back(packet.payload.begin() + 5, packet.payload.end());
        return result;
    }
    std::vector<Packet> packets()
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        return m_packets;
    }
    std::vector<Bytes> payloads()
    {
        std::vector<Bytes> result;
        for (const Packet &packet : packets())
            result.push_back(packet.payload);
        return result;
    }

    // Steps that answer with one payload, or with nothing.
    static Step answer(const char *payload) { return answerAll({{-1, hex(payload)}}); }
    static Step answerAll(std::vector<Reply> replies)
    {
        return [replies](const Packet &) { return replies; };
    }
    static Step silent() { return [](const Packet &) { return std::vector<Reply>{}; }; }

private:
    void onWrite(const Bytes &bytes)
    {
        const Packet packet = decode(bytes);
        std::vector<Reply> replies;
        {
            std::lock_guard<std::mutex> guard(m_mutex);
            m_packets.push_back(packet);
            if (m_next < m_steps.size()) {
                replies = m_steps[m_next++](packet);
            } else if (m_commands && packet.payload.size() > 5 && packet.payload[0] == 0xC1) {
                Bytes answer = m_commands(Bytes(packet.payload.begin() + 5, packet.payload.end()));
                if (!answer.empty()) {
                    answer.insert(answer.begin(), 0xA3);
                    replies.push_back({-1, answer});
                }
            }
        }
        for (const Reply &reply : replies)
            m_port->feed(encode(reply.id < 0 ? packet.id : reply.id, reply.payload, reply.goodCrc));
    }

    ScriptedPort *m_port;
    std::mutex m_mutex;
    std::vector<Step> m_steps;
    std::size_t m_next = 0;
    std::vector<Packet> m_packets;
    std::function<Bytes(const Bytes &)> m_commands;
};

// Time-outs short enough for tests; a query's own time-out stays what the test gives.
inline Rvk10::FiscalPrinter::Orbek::Orbek25Timings fastTimings()
{
    Rvk10::FiscalPrinter::Orbek::Orbek25Timings timings;
    timings.frameByteMs = 200;
    timings.reconnectPauseMs = 1;
    timings.busyPauseMs = 1;
    return timings;
}

// A transport on an open scripted port with a scripted register behind it.
struct Link {
    explicit Link(bool autoReconnect = true)
    {
        Rvk10::FiscalPrinter::Settings settings;
        settings.AutoReconnect = autoReconnect;
        transport = std::make_unique<Rvk10::FiscalPrinter::Orbek::OrbekTransport30>(settings, fastTimings());
        port = new ScriptedPort();
        transport->setPort(port);
        port->open();
        device = std::make_unique<Register>(port);
    }
    // The transport (and its reader thread) goes before the scripted register it writes to.
    ~Link() { transport.reset(); }
    Bytes sent(std::size_t index) { return port->frames().at(index); }

    std::unique_ptr<Rvk10::FiscalPrinter::Orbek::OrbekTransport30> transport;
    ScriptedPort *port;
    std::unique_ptr<Register> device;
};

}
