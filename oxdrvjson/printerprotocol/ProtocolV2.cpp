#include "printerprotocol/ProtocolV2.h"

#include "log/Log.h"

#include <fmt/format.h>
#include <algorithm>
#include <array>
#include <cstring>
#include <spdlog/logger.h>

namespace oxdrv {
ProtocolV2::ProtocolV2(std::unique_ptr<oxtools::IoLayer> link)
    : PrinterProtocol(std::move(link), oxtools::getLog(fmt::format("ProtocolV2_{}", static_cast<const void*>(this))),
                      kAnswerCapacity, ExecutionContext::FramingV2),
      raw_(takeSpareBuffer(kAnswerCapacity))
{
}

ProtocolV2::~ProtocolV2()
{
    try {
        disconnect();
    } catch (...) {
    }
    giveSpareBuffer(std::move(raw_));
}

namespace {

// CRC-16/CCITT-FALSE of every byte value, for one table step per byte.
constexpr std::array<std::uint16_t, 256> crcTable()
{
    std::array<std::uint16_t, 256> table{};
    for (unsigned byte = 0; byte < 256; ++byte) {
        std::uint16_t crc = static_cast<std::uint16_t>(byte << 8);
        for (int bit = 0; bit < 8; ++bit)
            crc = static_cast<std::uint16_t>((crc & 0x8000) ? (crc << 1) ^ 0x1021 : crc << 1);
        table[byte] = crc;
    }
    return table;
}

constexpr std::array<std::uint16_t, 256> kCrcTable = crcTable();

} // namespace

std::uint16_t ProtocolV2::crc16(const std::uint8_t* data, std::size_t size)
{
    std::uint16_t crc = 0xFFFF;
    for (std::size_t i = 0; i < size; ++i)
        crc = static_cast<std::uint16_t>((crc << 8) ^ kCrcTable[((crc >> 8) ^ data[i]) & 0xFF]);
    return crc;
}

void ProtocolV2::push_backStuffed(std::vector<std::uint8_t>& out, std::uint8_t byte)
{
    std::uint8_t wire[2];
    out.insert(out.end(), wire, putStuffed(wire, byte));
}

bool ProtocolV2::writePacket(const std::vector<std::uint8_t>& packet, const TimeoutUtil& budget)
{
    std::size_t sent = 0;
    while (sent < packet.size()) {
        if (budget.spent())
            return false;
        const long long w = link_->write(reinterpret_cast<const char*>(packet.data()) + sent, packet.size() - sent);
        if (w < 0)
            return false;
        sent += static_cast<std::size_t>(w);
    }
    return true;
}

bool ProtocolV2::doConnect()
{
    const TimeoutUtil budget(timeout());
    link_->setTimeout(std::chrono::milliseconds(timeout()));
    if (!link_->open())
        return false;
    while (!budget.spent()) {
        if (!link_->opened())
            return false;
        if (syncPacket())
            return true;
        link_->clear();
    }
    logger_->error("can't synchronize packets in {}ms. stopping...", budget.elapsed());
    return false;
}

bool ProtocolV2::syncPacket()
{
    const std::int64_t budget = commandBudget(0);
    setTimeout(budget);
    const BaseCommand sync(0);
    BaseResponse answer;
    ExecuteUtil util(sync, *this, answer, budget);
    static const std::vector<std::uint8_t> kSync = {MARKER, 0x00, 0x00, 0x0F, 0x1D};
    if (!writePacket(kSync, util.timeout)) {
        answer.resultCode = -1;
        return false;
    }
    int result;
    try {
        result = readAnswer(-1, util);
    } catch (const oxdrv::Exception& e) {
        // A cut answer to the synchronisation is one failed attempt.
        result = e.code();
    }
    answer.resultCode = result;
    return result == 0;
}

int ProtocolV2::exchange(const BaseCommand& command, ExecuteUtil& util)
{
    if (!command.doCheckOwnArguments(&context_))
        return errc::DeviceBadParameters;
    // The command is encoded into the answer's buffer (the answer is read
    // only after the packet went out) and framed into the packet buffer kept
    // from the former command: no allocation per command.
    ByteStream& encoded = util.stream;
    encoded.reset();
    encoded << std::uint16_t{0} << std::uint16_t{0};
    command.doFillStream(encoded, &context_);
    // A longer command would go out with its length cut to 16 bits: the
    // register would take its first bytes for the whole frame.
    const std::size_t bodyLength = encoded.endPos - 4;
    if (bodyLength > kMaxBody) {
        logger_->error("too large data to transfer asked {} while max {}", bodyLength, kMaxBody);
        encoded.reset();
        return -1;
    }
    const std::uint16_t length = static_cast<std::uint16_t>(encoded.endPos - 2);
    const std::uint16_t id = nextId_;
    std::uint8_t* bytes = encoded.data();
    bytes[0] = static_cast<std::uint8_t>(length & 0xFF);
    bytes[1] = static_cast<std::uint8_t>(length >> 8);
    bytes[2] = static_cast<std::uint8_t>(id & 0xFF);
    bytes[3] = static_cast<std::uint8_t>(id >> 8);
    const std::uint16_t crc = crc16(bytes, encoded.endPos);

    std::size_t secretOffset = 0, secretLength = 0;
    const bool secret = command.secretRange(secretOffset, secretLength);
    // At most two bytes on the wire for each byte of the frame.
    std::vector<std::uint8_t>& packet = packet_;
    packet.resize(1 + 2 * (encoded.endPos + 2));
    std::uint8_t* out = packet.data();
    const auto put = [&out](std::uint8_t byte) { out = putStuffed(out, byte); };
    *out++ = MARKER;
    std::size_t maskStart = 0, maskEnd = 0;
    for (std::size_t i = 0; i < encoded.endPos; ++i) {
        if (secret && i == 4 + secretOffset)
            maskStart = static_cast<std::size_t>(out - packet.data());
        put(bytes[i]);
        if (secret && i + 1 == 4 + secretOffset + secretLength)
            maskEnd = static_cast<std::size_t>(out - packet.data());
    }
    const std::size_t crcStart = static_cast<std::size_t>(out - packet.data());
    put(static_cast<std::uint8_t>(crc & 0xFF));
    put(static_cast<std::uint8_t>(crc >> 8));
    packet.resize(static_cast<std::size_t>(out - packet.data()));
    encoded.reset();

    for (;;) {
        if (secret) {
            // The CRC of a frame with a password gives the password back.
            link_->maskWrite(maskStart, maskEnd - maskStart);
            link_->maskWrite(crcStart, packet.size() - crcStart);
        }
        const bool written = writePacket(packet, util.timeout);
        link_->clearWriteMask();
        if (!written)
            return -1;
        if (readAnswer(id, util) == 0)
            return 0;
    }
}

std::int64_t ProtocolV2::attemptTime(std::int64_t budget)
{
    return std::max<std::int64_t>(100, budget / 3);
}

int ProtocolV2::readAnswer(long long expectedId, ExecuteUtil& util)
{
    // A lost request or answer must not take the whole budget: each attempt
    // waits a part of it, so that the packet can go out again.
    const TimeoutUtil attempt(attemptTime(util.timeout.budget));
    for (;;) {
        const int result = readFrame(expectedId, util, attempt);
        if (result != kBadChecksum)
            return result;
        // A damaged frame does not send the packet again at once: the reader
        // waits for a further frame until the attempt's time is over, so that a
        // register that keeps answering bad checksums gets the packet at most
        // once per attempt instead of as fast as the link goes.
        if (attempt.spent() || util.timeout.spent() || !link_->opened())
            return -1;
    }
}

int ProtocolV2::readFrame(long long expectedId, ExecuteUtil& util, const TimeoutUtil& attempt)
{
    const TimeoutUtil& budget = util.timeout;
    const auto limitLink = [&] {
        const std::int64_t wait = std::max<std::int64_t>(0, std::min(attempt.remaining(), budget.remaining()));
        link_->setTimeout(std::chrono::milliseconds(wait));
    };
    ByteStream& stream = util.stream;
    std::uint8_t* decoded = stream.data();
    const std::size_t capacity = stream.target->size();

    // Marker search: bytes before the marker are noise and are dropped;
    // what follows the marker in the same read is the start of the frame.
    std::size_t rawLen = 0;
    for (;;) {
        limitLink();
        const long long r = link_->read(reinterpret_cast<char*>(raw_.data()), raw_.size());
        if (r < 0)
            return -1;
        const auto* begin = raw_.data();
        const auto* end = begin + r;
        const auto* marker = std::find(begin, end, MARKER);
        if (marker != end) {
            rawLen = static_cast<std::size_t>(end - marker - 1);
            std::memmove(raw_.data(), marker + 1, rawLen);
            break;
        }
        if (budget.spent() || attempt.spent() || !link_->opened())
            return -1;
    }
    decoded[0] = MARKER;
    std::size_t have = 1;
    std::size_t want = 5; // marker, LEN and identifier until LEN is known
    // rawLen: raw bytes not decoded yet (the rest of the marker's read, or an
    // escape that ended the previous read).
    bool fresh = rawLen > 0;
    while (have < want) {
        const bool header = have < 5;
        if (!fresh) {
            link_->setTimeout(std::chrono::milliseconds(std::max<std::int64_t>(0, budget.remaining())));
            const long long r = link_->read(reinterpret_cast<char*>(raw_.data()) + rawLen, raw_.size() - rawLen);
            if (r < 0) {
                if (header)
                    return -1;
                break;
            }
            rawLen += static_cast<std::size_t>(r);
        }
        fresh = false;
        const std::size_t chunkStart = have;
        std::size_t i = 0;
        bool bad = false;
        while (i < rawLen && have < want) {
            std::uint8_t b = raw_[i];
            if (b == MARKER) {
                bad = true;
                break;
            }
            if (b == ESCAPE) {
                if (i + 1 == rawLen)
                    break; // continued by the next read
                const std::uint8_t next = raw_[i + 1];
                if (next != ESCAPED_MARKER && next != ESCAPED_ESCAPE) {
                    bad = true;
                    break;
                }
                b = next == ESCAPED_MARKER ? MARKER : ESCAPE;
                i += 2;
            } else {
                ++i;
            }
            if (have == capacity)
                break;
            decoded[have++] = b;
            if (have == 3)
                want = 5 + static_cast<std::size_t>(decoded[1] | (decoded[2] << 8));
        }
        if (bad) {
            // A marker or a bad escape: the header attempt fails; a body
            // chunk is dropped as a whole and reading goes on.
            if (chunkStart < 5)
                return -1;
            have = chunkStart;
            rawLen = 0;
        } else if (i < rawLen && have < want) {
            raw_[0] = raw_[i];
            rawLen = 1;
        } else {
            rawLen = 0; // bytes after the frame are not part of this answer
        }
        if (have < want && budget.spent()) {
            if (have < 5)
                return -1;
            break;
        }
    }
    const std::size_t length = have >= 3 ? static_cast<std::size_t>(decoded[1] | (decoded[2] << 8)) : 0;
    if (have < 5 || have == length + 3 || have == length + 4)
        ByteStream::throwSizeError();
    if (have < length + 3)
        ByteStream::throwPositionError();
    const std::uint16_t crc = static_cast<std::uint16_t>(decoded[3 + length] | (decoded[4 + length] << 8));
    if (crc16(decoded + 1, length + 2) != crc) {
        logger_->warn("answer frame with a bad checksum dropped");
        return kBadChecksum;
    }
    // A frame shorter than its identifier answers no command: what would be
    // read as its identifier is its checksum, and its body would start past
    // its end.
    if (length < 2 && expectedId != -1) {
        logger_->warn("answer frame without an identifier dropped");
        return -1;
    }
    const std::uint16_t id = static_cast<std::uint16_t>(decoded[3] | (decoded[4] << 8));
    stream.endPos = 3 + length;
    stream.outputPos = 5;
    nextId_ = static_cast<std::uint16_t>(id + 1);
    return expectedId == -1 || expectedId == id ? 0 : -1;
}

} // namespace oxdrv
