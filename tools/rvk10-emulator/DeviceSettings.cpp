/*
 * Keeps the register's settings as groups of fields and single cells, and answers the commands
 * that read, write and commit them. A compiled-in table maps each setting number to its place and
 * initial value, so value(), json() and control() reach by number the same storage that command()
 * and setCell() change by address. Writes take effect at once; committing only clears the marks
 * that show them as pending. The cliche text is held apart, with a mark of its own.
 */
#include "DeviceSettings.h"

#include "AnswerTable.h"
#include "Cp866.h"
#include "JsonWriter.h"
#include "SettingsTable.h"

#include <cstdlib>
#include <sstream>

namespace {

constexpr size_t GROUP_FIELDS = 8;  // fields of a group that the table does not lengthen
constexpr uint8_t COMMIT = 0x80;

bool isUpper(uint8_t c) { return c >= 'A' && c <= 'Z'; }
bool isLower(uint8_t c) { return c >= 'a' && c <= 'z'; }

// Decimal text of 0..limit, whole.
bool decimal(const std::string& text, unsigned long limit, unsigned long& value)
{
    // The length cap keeps strtoul() far from overflow; the check of *end below refuses trailing
    // characters.
    if (text.empty() || text.size() > 6) return false;
    char* end = nullptr;
    value = std::strtoul(text.c_str(), &end, 10);
    return !*end && text[0] != '-' && text[0] != '+' && value <= limit;
}

} // namespace

DeviceSettings::DeviceSettings()
{
    // The table must be loaded first, because reset() takes the initial values from it.
    load(SETTINGS_TABLE);
    reset();
}

uint32_t DeviceSettings::groupKey(uint8_t channel, uint8_t group, uint8_t read)
{
    // One byte each for channel, group and read letter: C5, 28, 'F' give 0xC52846. The commit in
    // command() takes the key apart again, so both must change together.
    return static_cast<uint32_t>(channel) << 16 | static_cast<uint32_t>(group) << 8 | read;
}

bool DeviceSettings::parseAddress(const std::string& text, Address& address)
{
    std::vector<std::string> parts;
    std::stringstream in(text);
    for (std::string part; std::getline(in, part, ':');) parts.push_back(part);
    unsigned long v[4] = {};
    // "user:NUMBER" names a cell. The other form has five parts: "0" or "minipos", then group,
    // read letter, write letter and field, all in decimal.
    if (parts.size() == 2 && parts[0] == "user") {
        address.kind = Address::Kind::Cell;
        if (!decimal(parts[1], 0xFFFF, v[0])) return false;
        address.cell = static_cast<uint16_t>(v[0]);
        return true;
    }
    if (parts.size() != 5 || (parts[0] != "0" && parts[0] != "minipos")) return false;
    // The field index stops at 63, in line with the 64 fields that a write command accepts.
    for (size_t i = 0; i < 4; ++i)
        if (!decimal(parts[i + 1], i == 3 ? 63 : 255, v[i])) return false;
    address.kind = Address::Kind::Group;
    address.channel = parts[0] == "0" ? Channel::SYSTEM : Channel::MINIPOS;
    address.group = static_cast<uint8_t>(v[0]);
    address.read = static_cast<uint8_t>(v[1]);
    address.write = static_cast<uint8_t>(v[2]);
    address.field = v[3];
    // The write letter must be the small form of the read letter, as command() finds the group by
    // subtracting 0x20. "0:40:70:102:3" passes: 70 is 'F', 102 is 'f'.
    return isUpper(address.read) && address.write == address.read + 0x20;
}

void DeviceSettings::load(const std::string& text)
{
    std::stringstream in(text);
    for (std::string line; std::getline(in, line);) {
        if (line.empty() || line[0] == '#') continue;
        std::stringstream words(line);
        std::string number, address, initial;
        if (!(words >> number)) continue;
        // Only three words are read, so the rest of a row can hold a remark.
        words >> address >> initial;
        unsigned long n = 0;
        Setting setting;
        // The table is compiled in: a row that does not read is a mistake of the build.
        if (!decimal(number, 99999, n) || !parseAddress(address, setting.address) || initial.empty() ||
            !(initial == "-" || unescape(initial, setting.initial)))
            std::abort();
        // A number that appears twice keeps its last row.
        table[static_cast<int>(n)] = setting;
    }
}

DeviceSettings::Group& DeviceSettings::group(uint8_t channel, uint8_t c0, uint8_t read)
{
    // Looking a group up creates it, which is why even the reading methods here are not const. A
    // group that is new or was written short is filled up to eight fields, so after a write of
    // three fields a read returns eight.
    Group& g = groups[groupKey(channel, c0, read)];
    if (g.fields.size() < GROUP_FIELDS) g.fields.resize(GROUP_FIELDS, Fields::bytes("0"));
    return g;
}

void DeviceSettings::reset()
{
    groups.clear();
    cells.clear();
    uncommittedCells.clear();
    // Storage is emptied first, then filled through store(), which sets no pending mark; the
    // initial values of cells therefore count as committed.
    for (const auto& [number, setting] : table) store(setting, setting.initial);
    cliche.clear();
    clicheCommitted = true;
}

bool DeviceSettings::handles(uint8_t channel, uint8_t c0, uint8_t c1)
{
    // Group 0x30 is taken only with the commit byte; its letter commands are left to the caller.
    const bool system = channel == Channel::SYSTEM && (c0 == 0x28 || c0 == 0x29 || (c0 == 0x30 && c1 == COMMIT));
    const bool minipos = channel == Channel::MINIPOS && c0 == 0x28;
    return (system || minipos) && (c1 == COMMIT || isUpper(c1) || isLower(c1));
}

std::optional<FiscalAnswer> DeviceSettings::command(uint8_t channel, uint8_t c0, uint8_t c1, const FieldList& f)
{
    if (!handles(channel, c0, c1)) return std::nullopt;
    if (c1 == COMMIT) {
        if (!f.empty()) return FiscalAnswer::code(Result::INVALID_COMMAND_FORMAT);
        // Commits the groups held under this channel and first command byte, whatever their
        // letter. Cells are not touched; they have commitCells().
        for (auto& [key, g] : groups)
            if ((key >> 16) == channel && ((key >> 8) & 0xFF) == c0) g.committed = true;
        if (channel == Channel::SYSTEM && c0 == 0x29) clicheCommitted = true;
        return FiscalAnswer::fields(std::vector<std::string>{});
    }
    // This pair has to be caught before the general letter forms, or the cliche would be handled
    // as an ordinary group of fields.
    if (channel == Channel::SYSTEM && c0 == 0x29 && (c1 == 'D' || c1 == 'd')) return clicheCommand(c1, f);
    if (isUpper(c1)) {
        if (!f.empty()) return FiscalAnswer::code(Result::INVALID_COMMAND_FORMAT);
        return FiscalAnswer::fields(group(channel, c0, c1).fields);
    }
    if (isLower(c1)) {
        // The small letter writes the group that the capital reads: 'f' (0x66) less 0x20 is 'F'
        // (0x46).
        Group& g = group(channel, c0, static_cast<uint8_t>(c1 - 0x20));
        if (f.empty() || f.size() > 64) return FiscalAnswer::code(Result::INVALID_COMMAND_FORMAT);
        // A write replaces the whole list and does not merge: fields beyond those sent lose their
        // old values.
        g.fields = f;
        g.committed = false;
        return FiscalAnswer::fields(std::vector<std::string>{});
    }
    return std::nullopt;  // not reached: handles() knows these three forms only
}

FiscalAnswer DeviceSettings::clicheCommand(uint8_t c1, const FieldList& f)
{
    if (c1 == 'D') {
        if (!f.empty()) return FiscalAnswer::code(Result::INVALID_COMMAND_FORMAT);
        return FiscalAnswer::fields(std::vector<Bytes>{cliche});
    }
    // The text must come as exactly one field; it is checked against the limit before the old text
    // is replaced, so a refused write changes nothing.
    if (f.size() != 1) return FiscalAnswer::code(Result::INVALID_COMMAND_FORMAT);
    if (f[0].size() > CLICHE_LIMIT) return FiscalAnswer::code(Result::INVALID_COMMAND_LENGTH);
    cliche = f[0];
    clicheCommitted = false;
    return FiscalAnswer::fields(std::vector<std::string>{});
}

// Returns null for a cell that was never stored. The pointer refers to the stored value itself, so
// it must not be kept across reset().
const Bytes* DeviceSettings::cell(uint16_t code) const
{
    auto found = cells.find(code);
    return found == cells.end() ? nullptr : &found->second;
}

void DeviceSettings::setCell(uint16_t code, const Bytes& value)
{
    cells[code] = value;
    // Marks the cell as pending until commitCells() or reset(); store() leaves this mark alone.
    uncommittedCells.insert(code);
}

Bytes DeviceSettings::value(int number)
{
    auto found = table.find(number);
    // An unknown number gives empty bytes, the same as a setting whose value is empty.
    return found == table.end() ? Bytes{} : value(found->second);
}

Bytes DeviceSettings::value(const Setting& setting)
{
    const Address& a = setting.address;
    if (a.kind == Address::Kind::Cell) {
        const Bytes* v = cell(a.cell);
        return v ? *v : Bytes{};
    }
    const Group& g = group(a.channel, a.group, a.read);
    // A write may have left the group shorter than this field's index, in which case the value is
    // empty.
    return a.field < g.fields.size() ? g.fields[a.field] : Bytes{};
}

void DeviceSettings::store(const Setting& setting, const Bytes& value)
{
    const Address& a = setting.address;
    if (a.kind == Address::Kind::Cell) {
        cells[a.cell] = value;
        return;
    }
    Group& g = group(a.channel, a.group, a.read);
    // The table may place a field beyond the usual eight; the gap is filled like the rest, so
    // index 10 makes the group eleven fields long.
    if (g.fields.size() <= a.field) g.fields.resize(a.field + 1, Fields::bytes("0"));
    g.fields[a.field] = value;
}

void DeviceSettings::commitCells()
{
    uncommittedCells.clear();
}

std::string DeviceSettings::json()
{
    JsonWriter out;
    out.beginObject();
    for (const auto& [number, setting] : table) {
        const Address& a = setting.address;
        bool committed = true;
        if (a.kind == Address::Kind::Cell) {
            committed = uncommittedCells.count(a.cell) == 0;
        } else {
            // The mark belongs to the whole group, so writing one group shows all settings placed
            // in it as uncommitted.
            committed = group(a.channel, a.group, a.read).committed;
        }
        out.key(std::to_string(number)).beginObject();
        out.key("value").value(Cp866::toUtf8(value(setting))).key("committed").value(committed);
        out.endObject();
    }
    out.endObject();
    return out.text();
}

std::optional<std::string> DeviceSettings::control(const std::vector<std::string>& w)
{
    // Expects at least one word. No value in the result means that the command is not one of
    // these, so the caller can try others.
    if (w[0] == "cliche") {
        if (w.size() != 1) return std::string("ERR usage: cliche");
        JsonWriter out;
        out.beginObject().key("text").value(Cp866::toUtf8(cliche)).key("committed").value(clicheCommitted).endObject();
        return "OK " + out.text();
    }
    if (w[0] == "settings") {
        if (w.size() != 1) return std::string("ERR usage: settings");
        return "OK " + json();
    }
    if (w[0] != "setting") return std::nullopt;
    unsigned long number = 0;
    Bytes v;
    // "-" leaves v empty and so stores an empty value, which could not be given as a word. With
    // two words the setting is only read.
    if (w.size() < 2 || w.size() > 3 || !decimal(w[1], 99999, number) || (w.size() == 3 && w[2] != "-" && !unescape(w[2], v)))
        return std::string("ERR usage: setting NUMBER [VALUE|-]");
    auto found = table.find(static_cast<int>(number));
    if (found == table.end()) return "ERR no setting " + w[1];
    if (w.size() == 3) {
        // Changes the value without touching any commit mark, unlike a write by the register's own
        // commands.
        store(found->second, v);
        return std::string("OK");
    }
    return "OK " + Cp866::toUtf8(value(found->second));
}
