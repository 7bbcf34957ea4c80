#include "KeyUpdate.h"

#include "JsonWriter.h"

#include <cstdlib>

namespace {

FiscalAnswer empty() { return FiscalAnswer::fields(std::vector<std::string>{}); }

bool parseLong(const std::string& text, long low, long high, long& value)
{
    char* end = nullptr;
    value = std::strtol(text.c_str(), &end, 10);
    return !text.empty() && !*end && value >= low && value <= high;
}

} // namespace

FiscalAnswer KeyUpdate::status(const FieldList& f, const std::string& serverAddress) const
{
    if (f.size() != 1 || f[0].size() != 1 || f[0][0] > 1) return FiscalAnswer::code(Result::INVALID_COMMAND_FORMAT);
    if (f[0][0] == 0) return FiscalAnswer::fields(std::vector<Bytes>{Bytes{static_cast<uint8_t>(keyStatus)}});
    Bytes address = Fields::bytes(serverAddress);
    address.push_back(0x00);
    return FiscalAnswer::fields(std::vector<Bytes>{address});
}

FiscalAnswer KeyUpdate::request(const FieldList& f, const std::string& storageSerial)
{
    if (f.size() != 1 || f[0].size() != 5 || f[0][1] < 1 || f[0][1] > 12 || f[0][2] < 1 || f[0][2] > 31 || f[0][3] > 23 ||
        f[0][4] > 59)
        return FiscalAnswer::code(Result::INVALID_COMMAND_FORMAT);
    lastRequest = Fields::bytes("KEYS " + storageSerial + " ");
    lastRequest.insert(lastRequest.end(), f[0].begin(), f[0].end());
    return FiscalAnswer::fields(std::vector<Bytes>{lastRequest});
}

FiscalAnswer KeyUpdate::response(const FieldList& f, std::time_t now)
{
    if (f.size() != 1 || f[0].empty()) return FiscalAnswer::code(Result::INVALID_COMMAND_FORMAT);
    if (lastRequest.empty()) return FiscalAnswer::code(Result::WRONG_COMMAND_ORDER);  // no request made
    lastResponse = f[0];
    attempted = now;
    if (responseResult != Result::OK) return FiscalAnswer::code(responseResult);
    lastRequest.clear();
    lastUpdate = now;
    keyStatus = 0;
    ++updates;
    return FiscalAnswer::fields(std::vector<Bytes>{Bytes{0x00}});
}

FiscalAnswer KeyUpdate::start()
{
    if (unsupported) return FiscalAnswer::code(Result::NOT_SUPPORTED);
    running = true;
    pollsLeft = pollsBeforeEnd;
    return empty();
}

FiscalAnswer KeyUpdate::poll(const FieldList& f, std::time_t now, std::string& report)
{
    long print = 0;
    if (unsupported) return FiscalAnswer::code(Result::NOT_SUPPORTED);
    if (f.size() != 1 || !Fields::number(f[0], print, 0, 1)) return FiscalAnswer::code(Result::INVALID_COMMAND_FORMAT);
    if (running && pollsLeft > 0) {
        --pollsLeft;
        return FiscalAnswer::fields({"0"});
    }
    if (running) {
        running = false;
        lastOutcome = outcome;
        attempted = now;
        if (outcome == 0) {
            lastUpdate = now;
            keyStatus = 0;
            ++updates;
        }
        if (print == 1) report = outcome == 0 ? "keys updated" : "keys not updated " + std::to_string(outcome);
    }
    return FiscalAnswer::fields({"1", std::to_string(lastOutcome)});
}

void KeyUpdate::abort()
{
    running = false;
}

std::string KeyUpdate::json() const
{
    JsonWriter out;
    out.beginObject().key("status").value(keyStatus).key("lastUpdate").value(static_cast<int64_t>(lastUpdate));
    out.key("running").value(running).key("updates").value(updates).key("lastOutcome").value(static_cast<int>(lastOutcome));
    out.key("request").value(toHex(lastRequest)).key("response").value(toHex(lastResponse));
    out.endObject();
    return out.text();
}

std::optional<std::string> KeyUpdate::control(const std::vector<std::string>& w, std::time_t now)
{
    if (w[0] != "keys") return std::nullopt;
    if (w.size() == 1) return "OK " + json();
    const std::string usage = "ERR usage: keys [status N | updated SECONDS_AGO|never | result CODE [POLLS] | "
                              "response CODE | unsupported on|off]";
    long n = 0;
    const std::string& what = w[1];
    if (what == "status" && w.size() == 3 && parseLong(w[2], 0, 255, n)) {
        keyStatus = static_cast<int>(n);
    } else if (what == "updated" && w.size() == 3 && w[2] == "never") {
        lastUpdate = attempted = 0;
    } else if (what == "updated" && w.size() == 3 && parseLong(w[2], -100000000, 1000000000, n)) {
        lastUpdate = attempted = now - n;
    } else if (what == "result" && (w.size() == 3 || w.size() == 4) && Result::parse(w[2], outcome) &&
               (w.size() == 3 || parseLong(w[3], 0, 1000000, n))) {
        pollsBeforeEnd = w.size() == 4 ? static_cast<int>(n) : 1;
    } else if (what == "response" && w.size() == 3 && Result::parse(w[2], responseResult)) {
        if (responseResult == 0) responseResult = Result::OK;
    } else if (what == "unsupported" && w.size() == 3 && (w[2] == "on" || w[2] == "off")) {
        unsupported = w[2] == "on";
    } else {
        return usage;
    }
    return std::string("OK");
}
