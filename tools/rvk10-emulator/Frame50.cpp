#include "Frame50.h"

namespace Frame50 {

uint8_t checksum(const uint8_t* data, size_t length)
{
    unsigned sum = 0;
    for (size_t i = 0; i < length; ++i) sum += data[i];
    return static_cast<uint8_t>(sum);
}

Bytes build(uint8_t id, uint8_t channel, uint8_t flags, const Bytes& payload, bool badChecksum)
{
    const size_t length = payload.size() + 9;
    Bytes raw;
    raw.reserve(length);
    raw.push_back(HEADER);
    raw.push_back(static_cast<uint8_t>(length & 0xFF));
    raw.push_back(static_cast<uint8_t>((length >> 8) & 0xFF));
    raw.push_back(id);
    raw.push_back(channel);
    raw.push_back(0x01);
    raw.push_back(flags);
    raw.insert(raw.end(), payload.begin(), payload.end());
    raw.push_back(static_cast<uint8_t>(checksum(raw.data(), raw.size()) + (badChecksum ? 1 : 0)));
    Bytes out;
    out.reserve(raw.size() + raw.size() / 8 + 2);
    out.push_back(START);
    for (uint8_t b : raw) {
        if (b == START || b == ESCAPE) out.push_back(ESCAPE);
        out.push_back(b);
    }
    return out;
}

void Decoder::feed(const uint8_t* data, size_t size, std::vector<Frame>& out)
{
    for (size_t i = 0; i < size; ++i) {
        const uint8_t b = data[i];
        if (state == State::Hunt) {
            if (b != START) {
                ++skippedBytes;
                continue;
            }
            state = State::Body;
            escaped = false;
            frame.assign(1, START);
            wire.assign(1, START);
            length = 0;
            continue;
        }
        wire.push_back(b);
        if (!escaped && b == ESCAPE) {
            escaped = true;
            continue;
        }
        escaped = false;
        frame.push_back(b);
        if (frame.size() == 4) {
            length = frame[2] + 256u * frame[3];
            if (length < 9) {  // no room for header and checksum: not a frame
                skippedBytes += wire.size();
                state = State::Hunt;
            }
            continue;
        }
        if (length == 0 || frame.size() < length) continue;
        Frame f;
        f.id = frame[4];
        f.address = frame[5];
        f.channel = frame[6];
        f.flags = frame[7];
        f.payload.assign(frame.begin() + 8, frame.end() - 1);
        f.checksumOk = checksum(frame.data() + 1, frame.size() - 2) == frame.back();
        f.wire = wire;
        out.push_back(std::move(f));
        state = State::Hunt;
    }
}

} // namespace Frame50
