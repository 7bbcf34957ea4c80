/*
 * Builds and reads byte-stuffed frames. The sender computes length and check value over plain
 * bytes and only then escapes them, so the reader must unescape before it counts. The reader
 * judges a frame complete by its length alone and leaves later bytes in the caller's buffer for
 * the next call.
 */
#include "FrameV2.h"

#include <sys/socket.h>

namespace oxbench {
namespace {

constexpr unsigned char kMarker = 0x8F;
constexpr unsigned char kEscape = 0x9F;

std::uint16_t crc16(const std::string& bytes)
{
    std::uint16_t crc = 0xFFFF;
    for (const char c : bytes) {
        // The cast to unsigned char stops bytes from 0x80 up from being sign-extended into the
        // sum.
        crc ^= static_cast<std::uint16_t>(static_cast<unsigned char>(c) << 8);
        for (int bit = 0; bit < 8; ++bit)
            crc = static_cast<std::uint16_t>((crc & 0x8000) ? (crc << 1) ^ 0x1021 : crc << 1);
    }
    return crc;
}

void putLe16(std::string& out, std::uint16_t value)
{
    out.push_back(static_cast<char>(value & 0xFF));
    out.push_back(static_cast<char>(value >> 8));
}

} // namespace

std::string frameV2(std::uint16_t id, const std::string& body)
{
    std::string plain;
    // Counts the identifier and the body, not itself or the check value: a 10-byte body gives 12.
    // The field limits a body to 65533 bytes.
    putLe16(plain, static_cast<std::uint16_t>(body.size() + 2));
    putLe16(plain, id);
    plain += body;
    putLe16(plain, crc16(plain));
    std::string wire(1, static_cast<char>(kMarker));
    for (const char c : plain) {
        const auto b = static_cast<unsigned char>(c);
        if (b == kMarker || b == kEscape) {
            wire.push_back(static_cast<char>(kEscape));
            wire.push_back(static_cast<char>(b == kMarker ? 0x81 : 0x83));
        } else {
            wire.push_back(c);
        }
    }
    return wire;
}

bool readFrameV2(int fd, std::string& pending, std::string* decoded)
{
    // The state outlives each recv, so a frame or an escape pair may be split anywhere. need is 0
    // until a marker is found.
    std::size_t at = 0;
    std::size_t need = 0;
    std::size_t got = 0;
    std::size_t lengthLow = 0;
    bool escape = false;
    if (decoded)
        decoded->clear();
    char chunk[4096];
    for (;;) {
        for (; at < pending.size(); ++at) {
            auto b = static_cast<unsigned char>(pending[at]);
            if (need == 0 && got == 0 && !escape && b == kMarker) {
                need = 4; // the two length bytes and the two of the check value, then the length
                continue;
            }
            if (need == 0)
                continue;
            if (b == kEscape && !escape) {
                escape = true;
                continue;
            }
            if (escape)
                b = b == 0x81 ? kMarker : kEscape;
            escape = false;
            if (decoded)
                decoded->push_back(static_cast<char>(b));
            // A length of 12 raises need from 4 to 16.
            if (got == 0)
                lengthLow = b;
            else if (got == 1)
                need += lengthLow | (std::size_t{b} << 8);
            if (++got == need) {
                pending.erase(0, at + 1);
                return true;
            }
        }
        const ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
        if (n <= 0)
            return false;
        pending.append(chunk, static_cast<std::size_t>(n));
    }
}

} // namespace oxbench
