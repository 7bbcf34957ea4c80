#include "Firmware2x.h"

#include "JsonWriter.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace {

constexpr uint8_t INCORRECT_DATA = 0x46;
constexpr uint8_t INVALID_MODE = 0x66;
constexpr uint8_t NO_MORE_DATA = 0x6B;
constexpr uint8_t EXTRA_INFO = 0xEE;
// Information words of register 55: class 4 with one detail bit.
constexpr uint16_t ALREADY_UPDATING = 0x0408;
constexpr uint16_t REPEAT_BLOCK = 0x0420;

// Counter registers and the parameters they are read with.
constexpr int REGISTER_PARTS[] = {1, 2, 4, 5, 7, 9};

size_t counted(const Bytes& block)
{
    size_t n = 0;
    for (uint8_t b : block) n += (b == 0xFD || b == 0xFE) ? 2 : 1;
    return n;
}

} // namespace

Firmware2x::Firmware2x()
{
    for (size_t i = 0; i < 1000; ++i) installed.push_back(static_cast<uint8_t>(i * 13 + 1));
    factoryRegisters();
}

void Firmware2x::factoryRegisters()
{
    registers.clear();
    for (int p1 : REGISTER_PARTS) {
        registers[{40, p1, 0}] = Bytes{0x00, 0x00, 0x00, 0x00, 0x00, static_cast<uint8_t>(p1)};
        for (int p2 = 1; p2 <= 10; ++p2) registers[{56, p1, p2}] = Bytes{0x00, 0x00, 0x00, static_cast<uint8_t>(p1), static_cast<uint8_t>(p2)};
    }
    registers[{57, 0, 0}] = Bytes{0x00, 0x00, 0x12, 0x34};
    registers[{58, 0, 0}] = Bytes(15, 0x00);
}

std::optional<Bytes> Firmware2x::registerValue(int number, int p1, int p2) const
{
    auto value = registers.find({number, p1, p2});
    if (value == registers.end()) return std::nullopt;
    return value->second;
}

Firmware2x::Outcome Firmware2x::repeat(int block)
{
    return Outcome{EXTRA_INFO, {}, REPEAT_BLOCK, Bytes{0x00, 0x00, static_cast<uint8_t>(block >> 8), static_cast<uint8_t>(block)}};
}

Firmware2x::Outcome Firmware2x::failed(uint8_t error)
{
    return Outcome{error, {}, 0, {}};
}

std::optional<Firmware2x::Outcome> Firmware2x::command(const Bytes& c, int mode)
{
    if (c[0] == 0x9C) {  // 9C 01: the image is read from its start
        if (c.size() != 2 || c[1] != 0x01) return failed(INCORRECT_DATA);
        if (mode != 4) return failed(INVALID_MODE);
        reading = true;
        readAt = 0;
        return Outcome{};
    }
    if (c[0] == 0x84) {
        if (!reading || readAt >= installed.size()) return failed(NO_MORE_DATA);
        const size_t n = std::min(READ_BLOCK, installed.size() - readAt);
        Outcome o;
        o.data.assign(installed.begin() + static_cast<long>(readAt), installed.begin() + static_cast<long>(readAt + n));
        readAt += n;
        return o;
    }
    if (c[0] != 0xEC) return std::nullopt;
    if (c.size() < 2) return failed(INCORRECT_DATA);
    switch (c[1]) {
    case 0x00: return Outcome{};  // ready
    case 0x01:
        if (configuring) return Outcome{EXTRA_INFO, {}, ALREADY_UPDATING, Bytes(4, 0)};
        configuring = true;
        return Outcome{};
    case 0x02:
        if (!configuring) return failed(INVALID_MODE);
        configuring = false;
        return Outcome{};
    case 0x03: {  // block count (2 bytes, low first)
        if (c.size() != 4 || (c[2] | c[3] << 8) == 0) return failed(INCORRECT_DATA);
        blockCount = c[2] | c[3] << 8;
        blocks.clear();
        checked = ended = false;
        return Outcome{};
    }
    case 0x04: {  // block index (2 bytes, low first), the block
        if (c.size() < 5 || counted(Bytes(c.begin() + 4, c.end())) > MAX_BLOCK) return failed(INCORRECT_DATA);
        if (blockCount == 0) return failed(INVALID_MODE);
        const int index = c[2] | c[3] << 8;
        if (index >= blockCount) return failed(INCORRECT_DATA);
        if (repeatAfter >= 0 && index > repeatAfter && static_cast<size_t>(repeatAfter) <= blocks.size()) {
            const int again = repeatAfter;
            repeatAfter = -1;
            blocks.resize(static_cast<size_t>(again));  // from that block on, once more
            return repeat(again);
        }
        if (static_cast<size_t>(index) > blocks.size()) return repeat(static_cast<int>(blocks.size()));  // a block missed
        blocks.resize(static_cast<size_t>(index));
        blocks.emplace_back(c.begin() + 4, c.end());
        return Outcome{};
    }
    case 0x05: {  // the end: the register checks the image
        if (blockCount == 0) return failed(INVALID_MODE);
        if (badFirmware) {
            badFirmware = false;
            return repeat(0);
        }
        if (blocks.size() != static_cast<size_t>(blockCount)) return repeat(static_cast<int>(blocks.size()));
        checked = ended = true;
        return Outcome{};
    }
    case 0x06: {  // write back a register: number, parameter 1, parameter 2, value
        if (c.size() < 6) return failed(INCORRECT_DATA);
        if (!configuring) return failed(INVALID_MODE);
        auto value = registers.find({c[2], c[3], c[4]});
        if (value == registers.end()) return failed(INCORRECT_DATA);
        value->second.assign(c.begin() + 5, c.end());
        return Outcome{};
    }
    default: return std::nullopt;  // 07h (a settings field) is the register's own
    }
}

bool Firmware2x::restarted()
{
    ++reboots;
    reading = false;  // the configuration update mode lasts over the restart: the host restores, then ends it
    blockCount = 0;
    if (!checked) return false;
    installed.clear();
    for (const Bytes& b : blocks) installed.insert(installed.end(), b.begin(), b.end());
    checked = false;
    factoryRegisters();
    return true;
}

void Firmware2x::clearFaults()
{
    repeatAfter = -1;
    badFirmware = false;
}

std::optional<std::string> Firmware2x::control(const std::vector<std::string>& w)
{
    if (w[0] == "firmware" && w.size() == 1) {
        Bytes all;
        for (const Bytes& b : blocks) all.insert(all.end(), b.begin(), b.end());
        char crc[9];
        std::snprintf(crc, sizeof crc, "%08x", blocks.empty() ? 0u : crc32(all));
        JsonWriter j;
        j.beginObject().key("blocks").value(static_cast<int64_t>(blocks.size())).key("bytes").value(static_cast<int64_t>(all.size()));
        j.key("crc32").value(std::string(crc)).key("ended").value(ended).key("reboots").value(reboots);
        return "OK " + j.endObject().text();
    }
    if (w[0] != "p2x" || w.size() < 2) return std::nullopt;
    if (w[1] == "repeat-block" && w.size() == 3) {
        char* end = nullptr;
        const long n = std::strtol(w[2].c_str(), &end, 10);
        if (w[2].empty() || *end || n < 0 || n > 65535) return std::string("ERR usage: p2x repeat-block N");
        repeatAfter = static_cast<int>(n);
        return std::string("OK");
    }
    if (w[1] == "bad-firmware" && w.size() == 2) {
        badFirmware = true;
        return std::string("OK");
    }
    return std::nullopt;
}
