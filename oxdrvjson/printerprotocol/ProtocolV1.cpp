#include "printerprotocol/ProtocolV1.h"

#include "log/Log.h"
#include "messages/Localizer.h"
#include "printerprotocol/StatusCommands.h"

#include <fmt/format.h>
#include <spdlog/logger.h>

#include <algorithm>
#include <cstring>

namespace oxdrv {
namespace {

std::uint8_t lrcOf(const std::uint8_t* lengthAndBody, std::size_t count)
{
    std::uint8_t lrc = 0;
    for (std::size_t i = 0; i < count; ++i)
        lrc ^= lengthAndBody[i];
    return lrc;
}

} // namespace

ProtocolV1::ProtocolV1(std::unique_ptr<oxtools::IoLayer> link)
    : PrinterProtocol(std::move(link), oxtools::getLog(fmt::format("ProtocolV1_{}", static_cast<const void*>(this))),
                      kAnswerCapacity, ExecutionContext::FramingV1)
{
}

ProtocolV1::~ProtocolV1()
{
    try {
        disconnect();
    } catch (...) {
    }
}

void ProtocolV1::limitLink(std::int64_t ms)
{
    link_->setTimeout(std::chrono::milliseconds(std::max<std::int64_t>(ms, 0)));
}

int ProtocolV1::fail()
{
    ready_ = false;
    link_->clearWriteMask();
    return -1;
}

void ProtocolV1::drainUntil(const TimeoutUtil& budget)
{
    char scratch[64];
    while (!budget.spent()) {
        limitLink(budget.remaining());
        if (link_->read(scratch, sizeof scratch) < 0)
            return;
    }
}

bool ProtocolV1::writeByte(std::uint8_t byte, const TimeoutUtil& budget)
{
    const char c = static_cast<char>(byte);
    for (;;) {
        const long long w = link_->write(&c, 1);
        if (w < 0)
            return false;
        if (w == 1)
            return true;
        if (budget.spent())
            return false;
    }
}

bool ProtocolV1::checkState(const TimeoutUtil& budget)
{
    if (plainTransfer_)
        return true;
    std::vector<std::uint8_t> buffer(answerCapacity());
    std::size_t have = 0;
    bool send = true;
    while (!budget.spent()) {
        limitLink(budget.remaining());
        if (send) {
            link_->clear();
            const char enq = static_cast<char>(ENQ);
            const long long w = link_->write(&enq, 1);
            if (w < 0)
                return false;
            if (w == 0)
                continue;
            send = false;
            have = 0;
            continue;
        }
        const long long r = link_->read(reinterpret_cast<char*>(buffer.data()) + have, buffer.size() - have);
        if (r < 0) {
            logger_->error("read failed");
            return false;
        }
        if (r == 0)
            continue;
        have += static_cast<std::size_t>(r);
        std::size_t first = 0;
        while (first < have && buffer[first] == FILLER)
            ++first;
        if (first > 0) {
            std::memmove(buffer.data(), buffer.data() + first, have - first);
            have -= first;
        }
        if (have == 0)
            continue;
        if (buffer[0] == NAK)
            return true;
        if (buffer[0] != ACK) {
            send = true;
            continue;
        }
        // The register still holds an answer it has not delivered: take it,
        // acknowledge it and ask again.
        while (!budget.spent() && (have < 3 || (buffer[1] == STX && have < 4u + buffer[2]))) {
            if (have >= 2 && buffer[1] != STX)
                break;
            limitLink(budget.remaining());
            const std::size_t want = have < 3 ? 3 - have : 4u + buffer[2] - have;
            const long long more = link_->read(reinterpret_cast<char*>(buffer.data()) + have, want);
            if (more < 0)
                return false;
            have += static_cast<std::size_t>(more);
        }
        if (have >= 3 && buffer[1] == STX && have >= 4u + buffer[2] &&
            lrcOf(buffer.data() + 2, 1u + buffer[2]) == buffer[3u + buffer[2]]) {
            if (!writeByte(ACK, budget))
                return false;
            send = true;
            continue;
        }
        drainUntil(budget);
        return false;
    }
    return false;
}

bool ProtocolV1::doConnect()
{
    const TimeoutUtil budget(timeout());
    limitLink(timeout());
    if (!link_->open() || !link_->opened()) {
        ready_ = false;
        return false;
    }
    if (checkState(budget)) {
        ready_ = true;
        return true;
    }
    for (;;) {
        ready_ = false;
        if (budget.elapsed() >= timeout()) {
            logger_->error("can't get NAK in {}ms. stopping...", budget.elapsed());
            return false;
        }
        link_->clear();
        if (!link_->opened())
            return false;
        if (checkState(budget)) {
            ready_ = true;
            return true;
        }
    }
}

void ProtocolV1::doAfterConnectRoutine()
{
    if (!plainTransferAuto_)
        return;
    logger_->info("trying to switch to plain transfer");
    if (!link_->is_reliable()) {
        logger_->warn("plain transfer does not supported by underlying IO layer");
        return;
    }
    const auto answer = execute(PlainTransferModeOnCommand());
    if (answer.resultCode != 0) {
        logger_->error("failed to switch to plain transfer: {}",
                       Localizer::getErrorMessage(answer.resultCode, Localizer::currentLang()));
        return;
    }
    if (!plainTransfer_) {
        plainTransfer_ = true;
        logger_->info("plain transfer mode {}", "enabled");
    }
    logger_->info("successfully switched to plain transfer mode!");
}

void ProtocolV1::doDisconnect()
{
    PrinterProtocol::doDisconnect();
    plainTransfer_ = false;
}

void ProtocolV1::warnAckTimeout() const
{
    if (timeout() < ackTimeout_)
        logger_->warn("ACK timeout > timeout");
    if (ackTimeout_ <= 999)
        logger_->warn("ack_timeout too short <1 second");
}

int ProtocolV1::exchange(const BaseCommand& command, ExecuteUtil& util)
{
    if (!command.doCheckOwnArguments(&context_))
        return errc::DeviceBadParameters;
    const TimeoutUtil& budget = util.timeout;
    if (budget.spent())
        return fail();
    limitLink(budget.remaining());
    if (enqEnforced_ || !ready_) {
        ready_ = checkState(budget);
        if (!ready_)
            return -1;
    }
    ByteStream& stream = util.stream;
    stream.reset();
    const std::size_t prefix = plainTransfer_ ? 1 : 2;
    if (!plainTransfer_)
        stream << STX;
    stream << std::uint8_t{0};
    command.doFillStream(stream, &context_);
    const std::size_t bodyLength = stream.endPos - prefix;
    if (bodyLength > kMaxBody) {
        logger_->error("too large data to transfer asked {} while max {}", bodyLength, kMaxBody);
        return -1;
    }
    stream.data()[prefix - 1] = static_cast<std::uint8_t>(bodyLength);
    if (!plainTransfer_)
        stream << lrcOf(stream.data() + 1, bodyLength + 1);
    const std::vector<std::uint8_t> frame(stream.data(), stream.data() + stream.endPos);

    std::size_t offset = 0, length = 0;
    if (command.secretRange(offset, length)) {
        link_->maskWrite(prefix + offset, length);
        // The LRC of a frame with a password gives (part of) it back.
        if (!plainTransfer_)
            link_->maskWrite(frame.size() - 1, 1);
    }
    std::size_t sent = 0;
    while (sent < frame.size()) {
        if (budget.spent())
            return fail();
        limitLink(budget.remaining());
        const long long w = link_->write(reinterpret_cast<const char*>(frame.data()) + sent, frame.size() - sent);
        if (w < 0)
            return fail();
        sent += static_cast<std::size_t>(w);
    }
    link_->clearWriteMask();
    return plainTransfer_ ? receivePlain(util) : receiveStandard(util);
}

int ProtocolV1::receiveStandard(ExecuteUtil& util)
{
    const TimeoutUtil& budget = util.timeout;
    ByteStream& stream = util.stream;
    std::uint8_t* buffer = stream.data();
    const std::size_t capacity = std::min(stream.target->size(), answerCapacity());
    std::size_t have = 0;
    bool ackSeen = false;
    std::size_t ackAt = 0;
    for (;;) {
        if (budget.spent())
            return fail();
        if (!ackSeen) {
            if (ackTimeout_ != timeout()) {
                const std::int64_t ackLeft = ackTimeout_ - budget.elapsed();
                if (ackLeft <= 0) {
                    logger_->warn("ack timeout...stopping");
                    return fail();
                }
                limitLink(std::min(ackLeft, budget.remaining()));
            } else {
                limitLink(budget.remaining());
            }
            const std::size_t room = std::min<std::size_t>(4, capacity - have);
            const long long r = link_->read(reinterpret_cast<char*>(buffer) + have, room);
            if (r < 0)
                return fail();
            have += static_cast<std::size_t>(r);
            while (have > 0 && !ackSeen) {
                if (buffer[0] == ACK) {
                    ackSeen = true;
                    ackAt = 0;
                } else if (buffer[0] == FILLER) {
                    if (have < 2)
                        break;
                    if (buffer[1] == ACK) {
                        ackSeen = true;
                        ackAt = 1;
                    } else {
                        // More filler, or a byte that is judged on its own.
                        std::memmove(buffer, buffer + 1, --have);
                    }
                } else {
                    logger_->error("only 06 or FF expected here, got {:02X}", buffer[0]);
                    ready_ = false;
                    have = 0;
                }
            }
            continue;
        }
        // After the ACK: STX, LEN, the body and the LRC, read exactly.
        const std::size_t stxAt = ackAt + 1, lenAt = ackAt + 2;
        // A register whose answer went unacknowledged sends it again, ACK
        // first: the ACK before its STX is passed over.
        if (have > stxAt && buffer[stxAt] == ACK) {
            std::memmove(buffer + stxAt, buffer + stxAt + 1, --have - stxAt);
            continue;
        }
        if (have > stxAt && buffer[stxAt] != STX) {
            drainUntil(budget);
            return fail();
        }
        const std::size_t target = have > lenAt ? lenAt + 1 + buffer[lenAt] + 1 : lenAt + 1;
        if (have < target) {
            limitLink(budget.remaining());
            const long long r = link_->read(reinterpret_cast<char*>(buffer) + have, std::min(target, capacity) - have);
            if (r <= 0)
                return fail();
            have += static_cast<std::size_t>(r);
            continue;
        }
        const std::size_t len = buffer[lenAt];
        if (lrcOf(buffer + lenAt, len + 1) != buffer[lenAt + 1 + len]) {
            // No ACK: the register repeats its answer.
            ready_ = false;
            have = 0;
            ackSeen = false;
            continue;
        }
        if (!writeByte(ACK, budget))
            return fail();
        stream.endPos = lenAt + 1 + len;
        stream.outputPos = lenAt + 1;
        return 0;
    }
}

int ProtocolV1::receivePlain(ExecuteUtil& util)
{
    const TimeoutUtil& budget = util.timeout;
    ByteStream& stream = util.stream;
    char* buffer = reinterpret_cast<char*>(stream.data());
    std::size_t have = 0;
    std::size_t target = 1;
    while (have < target) {
        if (budget.spent())
            return fail();
        limitLink(budget.remaining());
        const long long r = link_->read(buffer + have, target - have);
        if (r <= 0)
            return fail();
        have += static_cast<std::size_t>(r);
        if (have >= 1)
            target = 1 + static_cast<std::uint8_t>(buffer[0]);
    }
    stream.endPos = target;
    stream.outputPos = 1;
    return 0;
}

} // namespace oxdrv
