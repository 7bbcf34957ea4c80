/*
 * Keeps the registration's requisites as raw bytes by tag number, beside the registration's number
 * and time. The queries derive their answers from that one table on each call: TLV for single or
 * listed parameters, trimmed text, flags, the 40-byte totals block and the format version. A
 * registration report merges its attributes in through apply(), and the control verbs edit the
 * same table directly, so either kind of change shows in the next answer.
 */
#include "Registration.h"

#include "Cp866.h"
#include "DeviceTime.h"
#include "JsonWriter.h"
#include "Tlv.h"

#include <cstdlib>

namespace {

Bytes one(uint8_t b) { return Bytes{b}; }

// Strips spaces only, at both ends; a string of nothing but spaces gives an empty one.
std::string trimmed(const std::string& s)
{
    const size_t first = s.find_first_not_of(' ');
    if (first == std::string::npos) return "";
    return s.substr(first, s.find_last_not_of(' ') - first + 1);
}

} // namespace

Registration::Registration()
{
    // Values are stored as they go into TLV, padding included: 1018 and 1017 are filled with
    // spaces to 12 characters. parameter() sends that padding, while text() drops it.
    tags = {
        {1001, one(0)},  {1002, one(0)}, {1056, one(0)}, {1062, one(1)}, {1109, one(0)}, {1110, one(0)},
        {1209, one(4)},  {1037, Fields::bytes("0000000001012345")},     {1018, Fields::bytes("7701234567  ")},
        {1048, Fields::bytes("VELMORA KITCHEN")}, {1009, Fields::bytes("MOSCOW")},
        {1187, Fields::bytes("KITCHEN")},         {1017, Fields::bytes("7704211201  ")},
        {1060, Fields::bytes("www.nalog.gov.ru")},
    };
}

std::optional<Bytes> Registration::parameter(uint16_t tag) const
{
    auto value = tags.find(tag);
    if (value == tags.end()) return std::nullopt;
    return Tlv::encode(tag, value->second);
}

std::vector<Bytes> Registration::parameters() const
{
    std::vector<Bytes> out;
    for (const auto& [tag, value] : tags) out.push_back(Tlv::encode(tag, value));
    return out;
}

std::string Registration::text(uint16_t tag) const
{
    auto value = tags.find(tag);
    return value == tags.end() ? std::string() : trimmed(Fields::text(value->second));
}

// Only the first byte counts; a missing or empty tag reads as false.
bool Registration::flag(uint16_t tag) const
{
    auto value = tags.find(tag);
    return value != tags.end() && !value->second.empty() && value->second[0] != 0;
}

Bytes Registration::totals() const
{
    // Bytes other than 37 and 38 stay zero. Byte 38 gathers the flags, bit 0 for the first tag of
    // the list: with 1001 and 1056 set it is 01h | 04h = 05h.
    Bytes out(40, 0);
    auto systems = tags.find(1062);
    out[37] = systems == tags.end() || systems->second.empty() ? 0 : systems->second[0];
    const uint16_t modes[] = {1001, 1002, 1056, 1109, 1110};
    for (int bit = 0; bit < 5; ++bit)
        if (flag(modes[bit])) out[38] = static_cast<uint8_t>(out[38] | 1 << bit);
    return out;
}

int Registration::formatVersion() const
{
    auto version = tags.find(1209);
    // Version 2 stands in when tag 1209 was erased or holds no bytes.
    return version == tags.end() || version->second.empty() ? 2 : version->second[0];
}

std::optional<FiscalAnswer> Registration::command(uint8_t c0, uint8_t c1, const std::vector<Bytes>& f,
                                                  const std::string& storageSerial) const
{
    // Only 31h, 32h, 34h and 35h are answered here; nothing means the command is not one of these.
    // The field check comes after, so it refuses fields only for these four.
    if (c0 != '3' || c1 < '1' || c1 > '5' || c1 == '3') return std::nullopt;
    if (!f.empty()) return FiscalAnswer::code(Result::INVALID_COMMAND_FORMAT);
    switch (c1) {
    case '1': return FiscalAnswer::fields({text(1037), text(1018)});
    case '2':  // the number of the last registration, its time, its document (the storage's first)
        return FiscalAnswer::fields({std::to_string(registrationNumber), DeviceTime::text(registered), "1"});
    case '4':  // the highest version the register takes, the storage's, the current one
        return FiscalAnswer::fields({"4", "4", std::to_string(formatVersion())});
    default:  // cached requisites
        return FiscalAnswer::fields({storageSerial, text(1037), text(1017), text(1060), std::to_string(formatVersion())});
    }
}

void Registration::apply(const std::vector<DocumentAttribute>& attributes, int operation, int formatVersion,
                         std::time_t when)
{
    // Attributes with flag bit 0 set are left out. The rest overwrite by tag, so the last of a
    // repeated tag wins and tags not sent keep their earlier values.
    for (const auto& a : attributes)
        if (!(a.flags & 1)) tags[a.tag] = a.value;
    // Set after the loop so that the version argument prevails over a 1209 among the attributes.
    tags[1209] = one(static_cast<uint8_t>(formatVersion));
    // Operation 0 starts the count again at 1; others add one to it.
    registrationNumber = operation == 0 ? 1 : static_cast<uint8_t>(registrationNumber + 1);
    registered = when;
}

std::string Registration::json() const
{
    JsonWriter out;
    out.beginObject().key("number").value(static_cast<int>(registrationNumber)).key("ffd").value(formatVersion());
    out.key("tags").beginObject();
    for (const auto& [tag, value] : tags) out.key(std::to_string(tag)).value(toHex(value));
    out.endObject().endObject();
    return out.text();
}

std::optional<std::string> Registration::control(const std::vector<std::string>& w)
{
    // The whole word must be a decimal number within the limits: "12x" and an empty word fail, and
    // a number too large for long is clamped by strtol and fails the range.
    auto number = [](const std::string& s, long low, long high, long& v) {
        char* end = nullptr;
        v = std::strtol(s.c_str(), &end, 10);
        return !s.empty() && !*end && v >= low && v <= high;
    };
    long v = 0;
    if (w[0] == "ffd") {
        if (w.size() != 2 || !number(w[1], 2, 4, v)) return std::string("ERR usage: ffd 2|3|4");
        tags[1209] = one(static_cast<uint8_t>(v));
        return std::string("OK");
    }
    if (w[0] != "registration") return std::nullopt;
    if (w.size() == 1) return "OK " + json();
    if (w.size() == 2 && w[1].rfind("number=", 0) == 0) {
        if (!number(w[1].substr(7), 1, 255, v)) return std::string("ERR usage: registration number=N");
        registrationNumber = static_cast<uint8_t>(v);
        return std::string("OK");
    }
    Bytes value;
    // "-" skips unescape and leaves the value empty, so the tag stays present without data and
    // parameters() still lists it; "off" removes it, and parameter() then returns nothing.
    if (w.size() != 3 || !number(w[1], 1, 65535, v) || (w[2] != "-" && w[2] != "off" && !unescape(w[2], value)))
        return std::string("ERR usage: registration [TAG VALUE|-|off] | registration number=N");
    const auto tag = static_cast<uint16_t>(v);
    if (w[2] == "off") tags.erase(tag);
    else tags[tag] = value;
    return std::string("OK");
}
