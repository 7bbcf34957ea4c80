#include "FramingV1.h"

#include "Device.h"
#include "FrameHost.h"

namespace emu {

namespace {
constexpr uint8_t ENQ = 0x05, ACK = 0x06, NAK = 0x15, STX = 0x02;
constexpr size_t kMaxBody = 254;
} // namespace

FramingV1::FramingV1(FrameHost& host, bool plain, int repeatMs, int repeats, int byteTimeoutMs)
    : m_host(host), m_plain(plain), m_repeatMs(repeatMs), m_repeats(repeats), m_byteTimeoutMs(byteTimeoutMs)
{
}

Bytes FramingV1::frameOf(const Bytes& body)
{
    Bytes f;
    f.push_back(STX);
    f.push_back(static_cast<uint8_t>(body.size()));
    uint8_t lrc = static_cast<uint8_t>(body.size());
    for (uint8_t b : body)
        lrc ^= b;
    f.insert(f.end(), body.begin(), body.end());
    f.push_back(lrc);
    return f;
}

void FramingV1::logFrame(bool received, const Bytes& frame, size_t bodyAt, const Bytes& body)
{
    FrameLog& log = m_host.device().log();
    if (!log.enabled())
        return;
    FrameLog::Masks masks = m_host.device().masks(body, received, m_pendingRequest);
    for (auto& m : masks) {
        m.first += bodyAt;
        m.second += bodyAt;
    }
    log.frame(m_host.id(), received, frame, masks);
}

void FramingV1::feed(const uint8_t* data, size_t size, Clock::time_point now)
{
    for (size_t i = 0; i < size; ++i) {
        const uint8_t b = data[i];
        if (!m_incoming.empty()) {
            m_incoming.push_back(b);
            m_byteDeadline = now + std::chrono::milliseconds(m_byteTimeoutMs);
            const size_t lenAt = m_plain ? 0 : 1;
            if (m_incoming.size() <= lenAt)
                continue;
            const size_t need = lenAt + 1 + m_incoming[lenAt] + (m_plain ? 0 : 1);
            if (m_incoming.size() < need)
                continue;
            Bytes frame;
            frame.swap(m_incoming);
            Bytes body(frame.begin() + static_cast<std::ptrdiff_t>(lenAt + 1),
                       frame.begin() + static_cast<std::ptrdiff_t>(lenAt + 1 + frame[lenAt]));
            logFrame(true, frame, lenAt + 1, body);
            if (!m_plain) {
                uint8_t lrc = frame[1];
                for (uint8_t x : body)
                    lrc ^= x;
                if (lrc != frame.back()) {
                    m_host.device().log().note(m_host.id(), "bad LRC: NAK");
                    m_host.send({NAK});
                    continue;
                }
            }
            onFrame(body, now);
            continue;
        }
        if (m_plain) {
            if (b == 0)
                continue; // an empty frame carries nothing
            m_incoming.push_back(b);
            m_byteDeadline = now + std::chrono::milliseconds(m_byteTimeoutMs);
            continue;
        }
        switch (b) {
        case STX:
            m_pending.clear(); // a new request: the host has given up the waiting answer
            m_incoming.push_back(b);
            m_byteDeadline = now + std::chrono::milliseconds(m_byteTimeoutMs);
            break;
        case ENQ:
            logFrame(true, {ENQ}, 1, {});
            if (m_host.device().muted())
                break;
            if (m_pending.empty()) {
                logFrame(false, {NAK}, 1, {});
                m_host.send({NAK});
            } else {
                Bytes out{ACK};
                out.insert(out.end(), m_pending.begin(), m_pending.end());
                logFrame(false, out, 3, Bytes(m_pending.begin() + 2, m_pending.end() - 1));
                m_host.send(out);
                m_repeatsLeft = m_repeats;
                m_repeatAt = now + std::chrono::milliseconds(m_repeatMs);
            }
            break;
        case ACK:
            logFrame(true, {ACK}, 1, {});
            if (!m_pending.empty()) {
                m_pending.clear();
                if (m_plainAfterAck) {
                    m_plainAfterAck = false;
                    m_plain = true;
                    m_host.device().log().note(m_host.id(), "plain transfer on");
                }
            }
            break;
        case NAK:
            logFrame(true, {NAK}, 1, {});
            if (!m_pending.empty()) {
                logFrame(false, m_pending, 2, Bytes(m_pending.begin() + 2, m_pending.end() - 1));
                m_host.send(m_pending);
            }
            break;
        default:
            m_host.device().log().note(m_host.id(), "stray byte " + toHex(&b, 1) + " ignored");
            break;
        }
    }
}

void FramingV1::onFrame(const Bytes& body, Clock::time_point now)
{
    Device& device = m_host.device();
    switch (device.admit(m_host.id(), body)) {
    case Device::Admission::Ignore:
        return;
    case Device::Admission::Nak:
        if (!m_plain) {
            logFrame(false, {NAK}, 1, {});
            m_host.send({NAK});
        }
        return;
    case Device::Admission::Close:
        m_host.closeSoon();
        return;
    case Device::Admission::Proceed:
        break;
    }
    Device::Outcome outcome = device.run(m_host.id(), body);
    Bytes answer = outcome.answer;
    if (answer.empty() || answer.size() > kMaxBody)
        return;
    m_pendingRequest = body;
    Device::Emission e = device.emission(body);
    if (e.closeAfter) {
        device.log().note(m_host.id(), "fault: connection closed after the command ran");
        m_host.closeSoon();
        return;
    }
    Bytes sent = answer;
    if (e.truncateBytes > 0)
        sent.resize(sent.size() > static_cast<size_t>(e.truncateBytes) ? sent.size() - static_cast<size_t>(e.truncateBytes) : 0);
    if (m_plain) {
        Bytes frame;
        frame.push_back(static_cast<uint8_t>(sent.size()));
        frame.insert(frame.end(), sent.begin(), sent.end());
        logFrame(false, frame, 1, sent);
        if (e.drop) {
            device.log().note(m_host.id(), "fault: answer dropped");
            return;
        }
        if (e.corrupt) {
            // Plain transfer has no checksum: the length promises a byte that never comes.
            frame[0] = static_cast<uint8_t>(frame[0] + 1);
            device.log().note(m_host.id(), "fault: answer length spoiled");
        }
        m_host.send(frame, e.delayMs, e.splitMs);
        if (outcome.switchToPlain)
            m_plain = true;
        return;
    }
    // The register acknowledges the request at once; fillers may come first.
    Bytes ack(static_cast<size_t>(e.noiseBytes), 0xFF);
    ack.push_back(ACK);
    logFrame(false, ack, ack.size(), {});
    m_host.send(ack);
    Bytes frame = frameOf(sent);
    m_pending = frameOf(answer);
    m_repeatsLeft = m_repeatMs > 0 ? m_repeats : 0;
    m_repeatAt = now + std::chrono::milliseconds(m_repeatMs + e.delayMs);
    m_plainAfterAck = outcome.switchToPlain;
    logFrame(false, frame, 2, sent);
    if (e.drop) {
        device.log().note(m_host.id(), "fault: answer dropped");
        return;
    }
    if (e.corrupt) {
        frame.back() ^= 0xFF;
        device.log().note(m_host.id(), "fault: answer LRC spoiled");
    }
    m_host.send(frame, e.delayMs, e.splitMs);
}

std::optional<Clock::time_point> FramingV1::deadline() const
{
    std::optional<Clock::time_point> d;
    if (!m_incoming.empty())
        d = m_byteDeadline;
    if (!m_pending.empty() && m_repeatsLeft > 0 && (!d || m_repeatAt < *d))
        d = m_repeatAt;
    return d;
}

void FramingV1::onTimer(Clock::time_point now)
{
    if (!m_incoming.empty() && now >= m_byteDeadline) {
        m_host.device().log().note(m_host.id(), "incomplete frame dropped: " + toHex(m_incoming));
        m_incoming.clear();
    }
    if (!m_pending.empty() && m_repeatsLeft > 0 && now >= m_repeatAt) {
        --m_repeatsLeft;
        m_repeatAt = now + std::chrono::milliseconds(m_repeatMs);
        Bytes out{ACK};
        out.insert(out.end(), m_pending.begin(), m_pending.end());
        m_host.device().log().note(m_host.id(), "no ACK: answer repeated");
        logFrame(false, out, 3, Bytes(m_pending.begin() + 2, m_pending.end() - 1));
        m_host.send(out);
    }
}

} // namespace emu
