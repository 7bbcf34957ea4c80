#include "Frame2x.h"

#include <array>

namespace Frame2x {

uint8_t crc8(const uint8_t* data, size_t length)
{
    static const std::array<uint8_t, 256> table = [] {
        std::array<uint8_t, 256> t{};
        for (int i = 0; i < 256; ++i) {
            uint8_t c = static_cast<uint8_t>(i);
            for (int bit = 0; bit < 8; ++bit) c = static_cast<uint8_t>((c & 0x80) ? (c << 1) ^ 0x31 : c << 1);
            t[i] = c;
        }
        return t;
    }();
    uint8_t crc = 0xFF;
    for (size_t i = 0; i < length; ++i) crc = table[crc ^ data[i]];
    return crc;
}

Bytes build(uint8_t transportId, const Bytes& payload, bool badCrc)
{
    Bytes body;
    body.push_back(transportId);
    body.insert(body.end(), payload.begin(), payload.end());
    body.push_back(static_cast<uint8_t>(crc8(body.data(), body.size()) ^ (badCrc ? 0x01 : 0x00)));
    const size_t l = payload.size();
    Bytes out{START, static_cast<uint8_t>(l & 0x7F), static_cast<uint8_t>((l >> 7) & 0xFF)};
    for (uint8_t b : body) {
        if (b == ESCAPE) {
            out.push_back(ESCAPE);
            out.push_back(0xED);
        } else if (b == START) {
            out.push_back(ESCAPE);
            out.push_back(0xEE);
        } else {
            out.push_back(b);
        }
    }
    return out;
}

void Decoder::feed(const uint8_t* data, size_t size, std::vector<Frame>& out)
{
    for (size_t i = 0; i < size; ++i) {
        const uint8_t b = data[i];
        if (b == START) {  // a bare start byte always begins a frame
            state = State::Length;
            lengthBytes.clear();
            body.clear();
            wire.assign(1, b);
            escaped = false;
            continue;
        }
        if (state == State::Hunt) continue;
        wire.push_back(b);
        if (state == State::Length) {
            lengthBytes.push_back(b);
            if (lengthBytes.size() == 2) {
                length = (lengthBytes[0] & 0x7Fu) | (static_cast<size_t>(lengthBytes[1]) << 7);
                state = State::Body;
            }
            continue;
        }
        if (escaped) {
            escaped = false;
            if (b == 0xED) body.push_back(ESCAPE);
            else if (b == 0xEE) body.push_back(START);
            else { state = State::Hunt; continue; }  // bad escape: the frame is lost
        } else if (b == ESCAPE && !body.empty()) {
            escaped = true;
            continue;
        } else {
            body.push_back(b);  // the transport id byte is never escaped
        }
        if (body.size() == length + 2) {
            Frame f;
            f.transportId = body[0];
            f.payload.assign(body.begin() + 1, body.end() - 1);
            f.crcOk = crc8(body.data(), body.size() - 1) == body.back();
            f.wire = wire;
            out.push_back(std::move(f));
            state = State::Hunt;
        }
    }
}

} // namespace Frame2x
