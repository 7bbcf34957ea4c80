#include "Register.h"

#include <algorithm>

#include <cstdio>
#include <cstdlib>

namespace {

std::string hex16(unsigned v)
{
    char buf[8];
    std::snprintf(buf, sizeof buf, "%04X", v & 0xFFFF);
    return buf;
}

// The decimal channel number after the thread status request bytes A9 AB.
int channelOfDigits(const Bytes& command)
{
    int n = 0;
    for (size_t i = 2; i < command.size(); ++i) {
        if (command[i] < '0' || command[i] > '9') return -1;
        n = n * 10 + (command[i] - '0');
    }
    return n;
}

} // namespace

Register::Register(RegisterSink& sink, AnswerTable& answers, Protocol p)
    : out(sink), table(answers), protocol(p)
{
}

void Register::receive(int link, const uint8_t* data, size_t size)
{
    LinkState& state = links[link];
    const unsigned cycles = powerCycles;
    if (protocol == Protocol::V50) {
        std::vector<Frame50::Frame> frames;
        state.decoder50.feed(data, size, frames);
        for (const auto& f : frames)
            if (cycles == powerCycles) frame50(link, f);
    } else {
        std::vector<Frame2x::Frame> frames;
        state.decoder2x.feed(data, size, frames);
        for (const auto& f : frames)
            if (cycles == powerCycles) frame2x(link, f);
    }
}

void Register::linkClosed(int link)
{
    links.erase(link);
}

void Register::reboot()
{
    expectedHostId = 32;
    lastHostId = -1;
    lastHostPayload.clear();
    dataId = 31;
    lastAnswer.clear();
    busyUntil.clear();
    if (restartDownMs > 0) downUntil = Clock::now() + std::chrono::milliseconds(restartDownMs);
    state.restarted();
    out.note("# reboot");
}

void Register::powerCycle()
{
    ++powerCycles;
    out.note("# power cycle");
    out.dropLinks();
    links.clear();  // partial frames of every link, the terminal's too
    reboot();
    if (protocol == Protocol::V50) state.lostPower();
    else older.lostPower();
}

uint8_t Register::nextDataId()
{
    dataId = dataId >= 31 ? 24 : dataId + 1;
    return static_cast<uint8_t>(dataId);
}

void Register::send(int link, uint8_t id, uint8_t channel, uint8_t flags, const Bytes& payload, bool isAnswer, int delayMs)
{
    int delay = delayMs;
    if (delay > 0) busyUntil[channel] = Clock::now() + std::chrono::milliseconds(delay);
    if (isAnswer && delay == 0) {
        if (fault.dropAnswers > 0) {
            --fault.dropAnswers;
            out.note("# answer dropped");
            return;
        }
        if (fault.delayCount > 0 && (fault.delayChannel < 0 || fault.delayChannel == channel)) {
            --fault.delayCount;
            delay = fault.delayMs;
            busyUntil[channel] = Clock::now() + std::chrono::milliseconds(delay);
        }
    }
    bool bad = false;
    if (fault.corrupt > 0) {
        --fault.corrupt;
        bad = true;
    }
    size_t piece = 0;
    int gap = 0;
    if (fault.splitCount > 0) {
        --fault.splitCount;
        piece = fault.splitSize;
        gap = fault.splitGapMs;
    }
    ++counters.framesOut;
    Bytes wire = protocol == Protocol::V50 ? Frame50::build(id, channel, flags, payload, bad)
                                           : Frame2x::build(id, payload, bad);
    out.emit(link, std::move(wire), delay, piece, gap);
}

void Register::sendUnsolicited(const std::vector<int>& targets, uint8_t channel, const Bytes& payload)
{
    const uint8_t id = nextDataId();
    for (int link : targets) send(link, id, channel, 0x40, payload, false);
}

bool Register::intake(const Bytes& wire)
{
    ++counters.framesIn;
    if (out.logging()) out.note("RX " + toHex(wire));
    if (fault.dropFrames > 0) {
        --fault.dropFrames;
        out.note("# frame dropped");
        return false;
    }
    if (Clock::now() < downUntil) {
        out.note("# frame dropped: restarting");
        return false;
    }
    return true;
}

void Register::frame50(int link, const Frame50::Frame& f)
{
    if (!intake(f.wire)) return;
    const uint8_t channel = f.channel;
    if (!f.checksumOk) {
        ++counters.badFrames;
        out.note("# bad checksum");
        send(link, f.id, channel, 0x40 | Frame50::FLAG_ERROR, {0x00, 0x34, 0x41, static_cast<uint8_t>(expectedHostId)}, false);
        return;
    }
    if (channel == Channel::PROBE) {  // the protocol detection probe: echoed, outside the numbering
        send(link, f.id, channel, 0x40, f.payload, false);
        return;
    }
    if (fault.transportErrorCount > 0) {
        --fault.transportErrorCount;
        const uint16_t code = fault.transportError;
        out.note("# transport error " + hex16(code));
        send(link, f.id, channel, 0x40 | Frame50::FLAG_ERROR,
             {0x00, static_cast<uint8_t>(code & 0xFF), static_cast<uint8_t>(code >> 8), static_cast<uint8_t>(expectedHostId)},
             false);
        return;
    }
    const bool duplicate = f.id == lastHostId && channel == lastHostChannel && f.payload == lastHostPayload;
    if (idCheck && !duplicate && f.id != expectedHostId && f.id != 32) {
        out.note("# unexpected frame id");
        send(link, f.id, channel, 0x40 | Frame50::FLAG_ERROR, {0x00, 0x38, 0x41, static_cast<uint8_t>(expectedHostId)}, false);
        return;
    }
    if (!duplicate) {
        lastHostId = f.id;
        lastHostChannel = channel;
        lastHostPayload = f.payload;
        expectedHostId = f.id >= 255 ? 33 : f.id + 1;
    }
    if (f.flags & Frame50::FLAG_ASK_ACK) send(link, f.id, channel, 0x40 | Frame50::FLAG_ACK, {}, false);
    if (duplicate) {  // a resend of the last frame: its answer again, the command is not run twice
        auto cached = lastAnswer.find(channel);
        out.note("# repeated frame");
        if (cached != lastAnswer.end()) send(link, nextDataId(), channel, 0x40, cached->second, true);
        return;
    }
    switch (channel) {
    case Channel::TR_APP:
    case Channel::FISCAL:
    case Channel::SYSTEM:
    case Channel::MINIPOS:
    case Channel::BOOT:
        application(link, f);
        break;
    case Channel::TUNNEL:
        for (const Bytes& m : tunnel.received(f.payload)) send(link, nextDataId(), Channel::TUNNEL, 0x40, m, false);
        break;
    case Channel::PRINTER_EVENTS:
    case Channel::DEVICE_LOG:
        break;  // taken, never answered
    default:
        raw(link, f);
        break;
    }
}

Bytes Register::lookup(uint8_t channel, const Bytes& command, uint8_t answerId)
{
    uint16_t result = unknownResult;
    Bytes data;
    bool found = false;
    if (channel == Channel::TR_APP && command.size() >= 2 && command[0] == 0xA9 && command[1] == 0xAB) {
        // thread status: still executing while a delayed answer of that channel is pending
        const int asked = channelOfDigits(command);
        auto busy = busyUntil.find(static_cast<uint8_t>(asked));
        if (asked >= 0 && busy != busyUntil.end() && busy->second > Clock::now()) {
            result = 0x3030;
            data = {'2', ';'};
            found = true;
        }
    }
    if (!found) {
        // Rows put in front (faults, test tables) first, then the register's own
        // state, then the base rows of the table.
        if (auto row = table.answer(channel, command, true)) {
            result = row->result;
            data = row->data;
        } else if (auto own = state.execute(channel, command)) {
            result = own->result;
            data = std::move(own->data);
            restartAfterAnswer = own->restart;
            rebootInstead = own->reboot;
        } else if (auto base = table.answer(channel, command)) {
            result = base->result;
            data = base->data;
        } else {
            out.note("# no answer row, result " + hex16(unknownResult));
        }
    }
    if (result != 0x3030 && out.logging()) out.note("# result " + hex16(result));
    Bytes packet{answerId, static_cast<uint8_t>(result & 0xFF), static_cast<uint8_t>(result >> 8)};
    packet.insert(packet.end(), data.begin(), data.end());
    return packet;
}

void Register::application(int link, const Frame50::Frame& f)
{
    if (f.payload.size() < 2) {
        ++counters.badFrames;
        out.note("# packet without application header");
        return;
    }
    const uint8_t answerId = f.channel == Channel::BOOT ? 0x20 : f.payload[0];
    const uint8_t appFlags = f.payload[1];
    if (appFlags & 0x02) {  // repeat request: the answer to the previous command again
        auto busy = busyUntil.find(f.channel);
        if (busy != busyUntil.end() && busy->second > Clock::now()) return;  // it comes when ready
        auto cached = lastAnswer.find(f.channel);
        if (cached != lastAnswer.end()) send(link, nextDataId(), f.channel, 0x40, cached->second, true);
        return;
    }
    ++counters.queries;
    const Bytes command(f.payload.begin() + 2, f.payload.end());
    // What the host asked, in the frame log: the channel and the command's two bytes.
    out.note("# command " + toHex(Bytes{f.channel}) + " " +
             toHex(Bytes(command.begin(), command.begin() + std::min<std::size_t>(2, command.size()))));
    Bytes packet = lookup(f.channel, command, answerId);
    if (rebootInstead) {  // the register went down in the middle of the command: no answer
        rebootInstead = false;
        powerCycle();
        return;
    }
    if (!(appFlags & 0x01)) {  // else no answer wanted
        lastAnswer[f.channel] = packet;
        const auto aimedFault = takeAimedFault(f.channel, command);
        if (aimedFault && aimedFault->delayMs == 0) {
            out.note("# answer dropped");
        } else {
            send(link, nextDataId(), f.channel, 0x40, packet, true, aimedFault ? aimedFault->delayMs : 0);
        }
    }
    if (restartAfterAnswer) {
        restartAfterAnswer = false;
        reboot();
    }
}

void Register::raw(int link, const Frame50::Frame& f)
{
    ++counters.queries;
    auto row = table.answer(f.channel, f.payload);
    if (!row) {
        out.note("# no answer row for the raw channel");
        return;
    }
    lastAnswer[f.channel] = row->data;
    send(link, nextDataId(), f.channel, 0x40, row->data, true);
}

void Register::frame2x(int link, const Frame2x::Frame& f)
{
    if (!intake(f.wire)) return;
    if (!f.crcOk || f.payload.empty()) {
        ++counters.badFrames;
        out.note("# bad frame");
        return;
    }
    ++counters.queries;
    auto replies = older.packet(f.transportId, f.payload);
    if (older.takeReboot()) {  // the register went down in the middle of the command: no answer
        powerCycle();
        return;
    }
    for (auto& r : replies) send(link, r.transportId, 0, 0, r.payload, r.transportId == f.transportId, r.delayMs);
}

std::optional<Register::AimedFault> Register::takeAimedFault(uint8_t channel, const Bytes& command)
{
    for (auto it = aimed.begin(); it != aimed.end(); ++it) {
        if (it->channel != channel) continue;
        if (!it->command.empty() && (command.size() < 2 || it->command[0] != command[0] || it->command[1] != command[1]))
            continue;
        AimedFault taken = *it;
        if (--it->count <= 0) aimed.erase(it);
        return taken;
    }
    return std::nullopt;
}

std::optional<std::string> Register::control(const std::vector<std::string>& w)
{
    const std::string& verb = w[0];
    if (verb == "clear") {  // and the rest of the faults, by the state and the caller
        aimed.clear();
        restartDownMs = 0;
        downUntil = Clock::time_point{};
    }
    const bool silent = verb == "firmware" && w.size() >= 2 && w[1] == "silent";
    if (verb == "restart-down" || silent) {  // restart-down MS, firmware silent SECONDS
        const size_t at = silent ? 2 : 1;
        char* end = nullptr;
        const long n = w.size() == at + 1 ? std::strtol(w[at].c_str(), &end, 10) : -1;
        const long ms = silent ? n * 1000 : n;
        if (w.size() != at + 1 || w[at].empty() || *end || n < 0 || ms > 3600000)
            return std::string(silent ? "ERR usage: firmware silent SECONDS" : "ERR usage: restart-down MS");
        restartDownMs = static_cast<int>(ms);
        return std::string("OK");
    }
    if (verb == "tunnel" && protocol == Protocol::V2x) {  // through the host's waiting task, to every link
        std::vector<Register2x::Reply> replies;
        auto answered = older.tunnelControl(w, replies);
        for (const auto& r : replies)
            for (const auto& entry : links) send(entry.first, r.transportId, 0, 0, r.payload, false);
        return answered;
    }
    if (verb == "tunnel") {  // what the register sends goes to every link
        std::vector<Bytes> messages;
        auto answered = tunnel.control(w, messages);
        for (const Bytes& m : messages) {
            const uint8_t id = nextDataId();
            for (const auto& entry : links) send(entry.first, id, Channel::TUNNEL, 0x40, m, false);
        }
        return answered;
    }
    // the 5.0 register's own answers to the verbs both registers know
    const bool memory = verb == "documents" || (verb == "fault" && w.size() >= 2 && w[1] == "reboot");
    const bool of50 = protocol == Protocol::V50 && (verb == "firmware" || verb == "printed" || memory);
    if (!of50) {
        if (auto answered = older.control(w)) return answered;
    }
    const bool drop = verb == "drop-answer-to";
    if (!drop && verb != "delay-answer-to") return state.control(w);
    // drop-answer-to CHANNEL COMMAND [COUNT], delay-answer-to CHANNEL COMMAND MS [COUNT]
    const std::string usage = drop ? "ERR usage: drop-answer-to CHANNEL COMMAND [COUNT]"
                                   : "ERR usage: delay-answer-to CHANNEL COMMAND MS [COUNT]";
    AimedFault fault;
    if (w.size() < (drop ? 3u : 4u) || !AnswerTable::parseChannel(w[1], fault.channel)) return usage;
    if (w[2] != "*" && (!fromHex(w[2], fault.command) || fault.command.size() != 2)) return usage;
    auto number = [&](size_t i, int fallback, int& value) {
        value = fallback;
        if (w.size() <= i) return true;
        char* end = nullptr;
        const long v = std::strtol(w[i].c_str(), &end, 10);
        value = static_cast<int>(v);
        return !w[i].empty() && !*end && v > 0 && v <= 3600000;
    };
    if (!drop && !number(3, 0, fault.delayMs)) return usage;
    if (!number(drop ? 3 : 4, 1, fault.count)) return usage;
    aimed.push_back(fault);
    return std::string("OK");
}
