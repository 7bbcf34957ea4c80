#pragma once
// Framing version 2: marker 0x8F, 16-bit length, 16-bit packet identifier,
// CRC-16/CCITT-FALSE, byte stuffing of 0x8F and 0x9F. A lost or damaged
// answer is handled by sending the same packet again.

#include "printerprotocol/PrinterProtocol.h"

#include <vector>

namespace oxdrv {

class ProtocolV2 : public PrinterProtocol {
public:
    static constexpr std::uint8_t MARKER = 0x8F, ESCAPE = 0x9F, ESCAPED_MARKER = 0x81, ESCAPED_ESCAPE = 0x83;
    static constexpr std::size_t kAnswerCapacity = 131078;
    // The body a frame can carry: its length field holds the identifier and the body.
    static constexpr std::size_t kMaxBody = 0xFFFF - 2;

    explicit ProtocolV2(std::unique_ptr<oxtools::IoLayer> link);
    ~ProtocolV2() override;

    bool syncPacket();
    int readAnswer(long long expectedId, ExecuteUtil& util);
    static void push_backStuffed(std::vector<std::uint8_t>& out, std::uint8_t byte);
    // Writes the byte as it goes on the wire (one byte, or two for the
    // marker and the escape); returns the position after it.
    static std::uint8_t* putStuffed(std::uint8_t* out, std::uint8_t byte)
    {
        if (byte == MARKER || byte == ESCAPE) {
            *out++ = ESCAPE;
            *out++ = byte == MARKER ? ESCAPED_MARKER : ESCAPED_ESCAPE;
        } else {
            *out++ = byte;
        }
        return out;
    }
    static std::uint16_t crc16(const std::uint8_t* data, std::size_t size);

    std::uint16_t nextPacketId() const { return nextId_; }

    // How long one attempt waits for its answer before the packet goes out
    // again: a third of the command's budget, at least 100 ms.
    static std::int64_t attemptTime(std::int64_t budget);

protected:
    bool doConnect() override;
    int exchange(const BaseCommand& command, ExecuteUtil& util) override;

private:
    // Writes a whole packet within the budget; false on a link error or when the budget is spent.
    bool writePacket(const std::vector<std::uint8_t>& packet, const TimeoutUtil& budget);
    // One frame of readAnswer: 0, -1, or kBadChecksum for a whole frame whose CRC does not match.
    static constexpr int kBadChecksum = -2;
    int readFrame(long long expectedId, ExecuteUtil& util, const TimeoutUtil& attempt);

    std::uint16_t nextId_ = 1;
    std::vector<std::uint8_t> raw_;
    std::vector<std::uint8_t> packet_; // the framed packet of the current command
};

} // namespace oxdrv
