#include "MarkingChecks.h"

#include "JsonWriter.h"
#include "Tlv.h"

#include <cstdlib>

namespace {

FiscalAnswer empty() { return FiscalAnswer::fields(std::vector<std::string>{}); }

} // namespace

std::vector<std::string> MarkingChecks::status() const
{
    // ready, online error, online result, the server's attributes, the request was sent
    const bool sent = current && current->sent;
    const int result = sent ? onlineResult : offlineResult;
    const Bytes tlvs = Tlv::encode(2106, Bytes{static_cast<uint8_t>(result)});
    return {"1", std::to_string(sent ? onlineError : 0), std::to_string(result), std::string(tlvs.begin(), tlvs.end()),
            sent ? "1" : "0"};
}

std::optional<FiscalAnswer> MarkingChecks::command(uint8_t c1, const FieldList& f, bool shiftOpen)
{
    switch (c1) {
    case 0x40:
    case 0x45: {
        long mode = 0, timeout = 0;
        const size_t expected = c1 == 0x40 ? 3 : 4;
        if (f.size() != expected || !Fields::number(f[0], mode, 0, 15) || f[1].empty() || f[1].size() > 256 ||
            (c1 == 0x45 && !Fields::number(f[3], timeout, 1, 600000)))
            return FiscalAnswer::code(Result::INVALID_COMMAND_FORMAT);
        std::vector<Tlv::Record> records;
        if (!Tlv::parse(f[2], records)) return FiscalAnswer::code(Result::INVALID_COMMAND_FORMAT);
        Check check;
        check.code = f[1];
        check.mode = static_cast<int>(mode);
        check.attributes = f[2];
        check.sent = !(mode & 4) && !(mode & 8);     // bit 2 not to the server, bit 3 no request
        check.pollsLeft = check.sent ? polls : 0;
        current = check;
        if (c1 == 0x40) return FiscalAnswer::fields({std::to_string(offlineResult), "0"});
        current->pollsLeft = 0;                      // waited for: the answer is there
        std::vector<std::string> answer = status();
        answer.erase(answer.begin());                // the host puts "1" (ready) in front itself
        return FiscalAnswer::fields(answer);
    }
    case 0x41:
        if (!f.empty()) return FiscalAnswer::code(Result::INVALID_COMMAND_FORMAT);
        if (!current) return FiscalAnswer::code(Result::CHECK_STATE);
        if (current->pollsLeft > 0) {
            --current->pollsLeft;
            return FiscalAnswer::fields({"0"});
        }
        return FiscalAnswer::fields(status());
    case 0x42: {
        long accept = 0;
        if (f.size() != 1 || !Fields::number(f[0], accept, 0, 1)) return FiscalAnswer::code(Result::INVALID_COMMAND_FORMAT);
        if (!current || current->pollsLeft > 0) return FiscalAnswer::code(Result::CHECK_STATE);
        const int result = current->sent ? onlineResult : offlineResult;
        if (accept == 1) accepted[current->code] = result;
        current.reset();
        return accept == 1 ? FiscalAnswer::fields({std::to_string(result)}) : empty();
    }
    case 0x43:
        if (!f.empty()) return FiscalAnswer::code(Result::INVALID_COMMAND_FORMAT);
        if (!shiftOpen) return FiscalAnswer::code(Result::FN_INVALID_STATE);  // no shift
        accepted.clear();
        current.reset();
        return empty();
    case 0x44:
        current.reset();
        return empty();
    case 0x50: return empty();
    case 0x51: return FiscalAnswer::fields({"1", std::to_string(serverError), serverError ? "0" : "25"});
    default: return std::nullopt;
    }
}

std::optional<FiscalAnswer> MarkingChecks::storageCommand(uint8_t command, const FieldList& f, bool shiftOpen)
{
    if (!isStorageCommand(command)) return std::nullopt;
    const Bytes data = f.size() == 1 ? f[0] : Bytes{};
    if (f.size() > 1) return FiscalAnswer::code(Result::INVALID_COMMAND_FORMAT);
    auto binary = [](const Bytes& b) { return FiscalAnswer::fields(std::vector<Bytes>{b}); };
    switch (command) {
    case 0xB1: {  // code type, code length, code, offsets of AI 91 and AI 92
        if (data.size() < 4 || data[0] > 5 || data.size() != static_cast<size_t>(data[1]) + 4 || data[1] == 0)
            return FiscalAnswer::code(Result::INVALID_COMMAND_FORMAT);
        Check check;
        check.code.assign(data.begin() + 2, data.begin() + 2 + data[1]);
        current = check;
        return binary(Bytes{static_cast<uint8_t>(offlineResult), 0x00});
    }
    case 0xB5: {  // date and time (5 bytes), then the TLVs of the request
        std::vector<Tlv::Record> records;
        if (data.size() < 5 || !Tlv::parse(Bytes(data.begin() + 5, data.end()), records))
            return FiscalAnswer::code(Result::INVALID_COMMAND_FORMAT);
        if (!current) return FiscalAnswer::code(Result::WRONG_COMMAND_ORDER);
        current->attributes.assign(data.begin() + 5, data.end());
        current->sent = true;
        Bytes request = Fields::bytes("MARK ");
        request.insert(request.end(), current->code.begin(), current->code.end());
        return binary(request);
    }
    case 0xB6: {  // the server's answer
        if (data.empty()) return FiscalAnswer::code(Result::INVALID_COMMAND_FORMAT);
        if (!current || !current->sent) return FiscalAnswer::code(Result::WRONG_COMMAND_ORDER);
        current->answered = true;
        Bytes out{static_cast<uint8_t>(onlineResult)};
        const Bytes tlv = Tlv::encode(2106, Bytes{static_cast<uint8_t>(onlineResult)});
        out.insert(out.end(), tlv.begin(), tlv.end());
        return binary(out);
    }
    case 0xB2: {  // 1 accept, 0 decline
        if (data.size() != 1 || data[0] > 1) return FiscalAnswer::code(Result::INVALID_COMMAND_FORMAT);
        if (!current) return FiscalAnswer::code(Result::WRONG_COMMAND_ORDER);
        const int result = current->answered ? onlineResult : offlineResult;
        if (data[0] == 1) accepted[current->code] = result;
        current.reset();
        return binary(data[0] == 1 ? Bytes{static_cast<uint8_t>(result)} : Bytes{});
    }
    default:  // B3h: the table cleared
        if (!shiftOpen) return FiscalAnswer::code(Result::FN_INVALID_STATE);
        accepted.clear();
        current.reset();
        return binary(Bytes{});
    }
}

bool MarkingChecks::allows(const Bytes& code) const
{
    return !strict || accepted.count(code) != 0;
}

std::string MarkingChecks::json() const
{
    JsonWriter out;
    out.beginObject().key("strict").value(strict).key("current");
    if (current) {
        out.beginObject().key("code").value(std::string(current->code.begin(), current->code.end()));
        out.key("mode").value(current->mode).key("attributes").value(toHex(current->attributes));
        out.key("sent").value(current->sent).endObject();
    } else {
        out.null();
    }
    out.key("accepted").beginArray();
    for (const auto& [code, result] : accepted)
        out.beginObject().key("code").value(std::string(code.begin(), code.end())).key("result").value(result).endObject();
    out.endArray().endObject();
    return out.text();
}

std::optional<std::string> MarkingChecks::control(const std::vector<std::string>& w)
{
    if (w[0] != "marking") return std::nullopt;
    if (w.size() == 1) return "OK " + json();
    auto number = [](const std::string& s, long high, int& v) {
        char* end = nullptr;
        const long n = std::strtol(s.c_str(), &end, 10);
        if (s.empty() || *end || n < 0 || n > high) return false;
        v = static_cast<int>(n);
        return true;
    };
    const std::string& what = w[1];
    bool ok = w.size() == 3;
    if (ok && what == "strict" && (w[2] == "on" || w[2] == "off")) strict = w[2] == "on";
    else if (ok && what == "result") ok = number(w[2], 255, onlineResult);
    else if (ok && what == "offline") ok = number(w[2], 255, offlineResult);
    else if (ok && what == "polls") ok = number(w[2], 1000000, polls);
    else if (ok && what == "error") ok = Result::parse(w[2], onlineError);
    else if (ok && what == "server") ok = Result::parse(w[2], serverError);
    else ok = false;
    if (!ok) return std::string("ERR usage: marking [strict on|off | result N | offline N | error CODE | polls N | server CODE]");
    return std::string("OK");
}
