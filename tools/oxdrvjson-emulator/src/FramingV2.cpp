#include "FramingV2.h"

#include "Device.h"
#include "FrameHost.h"

namespace emu {

namespace {
constexpr uint8_t kMarker = 0x8F;
constexpr uint8_t kEscape = 0x9F;

void pushStuffed(Bytes& out, uint8_t b)
{
    if (b == kMarker) {
        out.push_back(kEscape);
        out.push_back(0x81);
    } else if (b == kEscape) {
        out.push_back(kEscape);
        out.push_back(0x83);
    } else {
        out.push_back(b);
    }
}
} // namespace

FramingV2::FramingV2(FrameHost& host, int byteTimeoutMs) : m_host(host), m_byteTimeoutMs(byteTimeoutMs) {}

void FramingV2::reset()
{
    m_inFrame = false;
    m_escape = false;
    m_decoded.clear();
}

void FramingV2::feed(const uint8_t* data, size_t size, Clock::time_point now)
{
    for (size_t i = 0; i < size; ++i) {
        const uint8_t b = data[i];
        if (b == kMarker) {
            if (m_inFrame)
                m_host.device().log().note(m_host.id(), "frame cut by a marker: " + toHex(m_decoded));
            reset();
            m_inFrame = true;
            m_byteDeadline = now + std::chrono::milliseconds(m_byteTimeoutMs);
            continue;
        }
        if (!m_inFrame)
            continue; // noise before a marker
        m_byteDeadline = now + std::chrono::milliseconds(m_byteTimeoutMs);
        if (m_escape) {
            m_escape = false;
            if (b == 0x81) {
                m_decoded.push_back(kMarker);
            } else if (b == 0x83) {
                m_decoded.push_back(kEscape);
            } else {
                m_host.device().log().note(m_host.id(), "bad escape: frame dropped");
                reset();
                continue;
            }
        } else if (b == kEscape) {
            m_escape = true;
            continue;
        } else {
            m_decoded.push_back(b);
        }
        if (m_decoded.size() >= 2) {
            const size_t len = static_cast<size_t>(getLe(m_decoded.data(), 2));
            if (m_decoded.size() == 2 + len + 2) {
                Bytes frame;
                frame.swap(m_decoded);
                reset();
                onFrame(frame);
            }
        }
    }
}

void FramingV2::onFrame(const Bytes& d)
{
    const size_t len = static_cast<size_t>(getLe(d.data(), 2));
    Bytes logged{kMarker};
    logged.insert(logged.end(), d.begin(), d.end());
    Bytes body;
    if (len >= 2)
        body.assign(d.begin() + 4, d.begin() + static_cast<std::ptrdiff_t>(2 + len));
    FrameLog& log = m_host.device().log();
    if (log.enabled()) {
        FrameLog::Masks masks = m_host.device().masks(body, true, {});
        for (auto& m : masks) {
            m.first += 5;
            m.second += 5;
        }
        log.frame(m_host.id(), true, logged, masks);
    }
    const uint16_t crc = static_cast<uint16_t>(getLe(d.data() + 2 + len, 2));
    if (crc != crc16Ccitt(d.data(), 2 + len)) {
        log.note(m_host.id(), "bad CRC: frame dropped");
        return;
    }
    Device& device = m_host.device();
    if (len == 0) {
        if (device.muted())
            return;
        sendFrame(m_lastId, {}, {}, false, 0, 0, 0);
        return;
    }
    if (len < 2) {
        log.note(m_host.id(), "frame without an identifier dropped");
        return;
    }
    const uint16_t id = static_cast<uint16_t>(getLe(d.data() + 2, 2));
    switch (device.admit(m_host.id(), body)) {
    case Device::Admission::Ignore:
    case Device::Admission::Nak:
        return;
    case Device::Admission::Close:
        m_host.closeSoon();
        return;
    case Device::Admission::Proceed:
        break;
    }
    Bytes answer;
    if (m_haveLast && id == m_lastId && body == m_lastBody) {
        log.note(m_host.id(), "repeated packet: answer sent again");
        answer = m_lastAnswer;
    } else {
        answer = device.run(m_host.id(), body).answer;
        m_lastId = id;
        m_lastBody = body;
        m_lastAnswer = answer;
        m_haveLast = true;
    }
    if (answer.empty())
        return;
    Device::Emission e = device.emission(body);
    Bytes sent = answer;
    if (e.truncateBytes > 0)
        sent.resize(sent.size() > static_cast<size_t>(e.truncateBytes) ? sent.size() - static_cast<size_t>(e.truncateBytes) : 0);
    if (e.drop) {
        log.note(m_host.id(), "fault: answer dropped");
        return;
    }
    if (e.closeAfter) {
        log.note(m_host.id(), "fault: connection closed after the command ran");
        m_host.closeSoon();
        return;
    }
    sendFrame(e.staleId ? static_cast<uint16_t>(id - 1) : id, sent, body, e.corrupt, e.noiseBytes, e.delayMs, e.splitMs);
}

void FramingV2::sendFrame(uint16_t id, const Bytes& body, const Bytes& requestBody, bool corrupt, int noise, int delayMs, int splitMs)
{
    Bytes plain;
    putLe(plain, body.size() + 2, 2);
    putLe(plain, id, 2);
    plain.insert(plain.end(), body.begin(), body.end());
    uint16_t crc = crc16Ccitt(plain.data(), plain.size());
    if (corrupt) {
        crc ^= 0x0001;
        m_host.device().log().note(m_host.id(), "fault: answer CRC spoiled");
    }
    putLe(plain, crc, 2);
    FrameLog& log = m_host.device().log();
    if (log.enabled()) {
        Bytes logged{kMarker};
        logged.insert(logged.end(), plain.begin(), plain.end());
        FrameLog::Masks masks = m_host.device().masks(body, false, requestBody);
        for (auto& m : masks) {
            m.first += 5;
            m.second += 5;
        }
        log.frame(m_host.id(), false, logged, masks);
    }
    Bytes wire;
    for (int i = 0; i < noise; ++i)
        wire.push_back(static_cast<uint8_t>(0x11 * (i % 8)));
    wire.push_back(kMarker);
    for (uint8_t b : plain)
        pushStuffed(wire, b);
    m_host.send(wire, delayMs, splitMs);
}

std::optional<Clock::time_point> FramingV2::deadline() const
{
    if (m_inFrame)
        return m_byteDeadline;
    return std::nullopt;
}

void FramingV2::onTimer(Clock::time_point now)
{
    if (m_inFrame && now >= m_byteDeadline) {
        m_host.device().log().note(m_host.id(), "incomplete frame dropped: " + toHex(m_decoded));
        reset();
    }
}

} // namespace emu
