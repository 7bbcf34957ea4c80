/*
 * Reads values out of a JSON task by dotted path and converts them leniently. Every reader starts
 * at jsonAt, which answers a shared null for a path that leads nowhere, so missing and null look
 * alike. The plain number and boolean readers go through getJsonAsString and therefore accept a
 * number written as text. The scaled readers share scaledValue, which yields integers in the
 * smallest unit and avoids the rounding of that text form.
 */
#include "json/jutils.h"

#include "printerprotocol/Decimal.h"
#include "parse_double.h"

#include <fmt/format.h>

#include <cerrno>
#include <cmath>
#include <optional>
#include <cstdlib>
#include <limits>
#include <string_view>

namespace kkt_driver {

// A key given twice keeps its last value.
json objectOf(std::initializer_list<std::pair<const char*, json>> members)
{
    json object = json::object();
    for (const auto& [key, value] : members)
        object[key] = value;
    return object;
}

// The reference points into the task, so the task must outlive it; a temporary must not be passed.
const json& jsonAt(const json& task, std::string_view path)
{
    static const json none;
    const json* current = &task;
    std::size_t start = 0;
    bool firstKey = true;
    for (;;) {
        const std::size_t dot = path.find('.', start);
        const std::string_view key = path.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start);
        // Empty keys after the first are skipped, so "a..b" and "a." read as "a.b" and "a". An
        // empty first key is looked up as a member named "".
        if (firstKey || !key.empty()) {
            // Arrays are not indexed: a path that leads through one finds nothing.
            if (!current->is_object())
                return none;
            const auto& object = current->get_ref<const json::object_t&>();
            const auto found = object.find(key);
            if (found == object.end())
                return none;
            current = &found->second;
        }
        firstKey = false;
        if (dot == std::string_view::npos)
            return *current;
        start = dot + 1;
    }
}

// A copy, which unlike the reference from jsonAt may outlive the task.
json getJson(const json& task, std::string_view path)
{
    return jsonAt(task, path);
}

// An empty result stands for a missing key, a null or an empty text alike; the readers below take
// it as the sign to use their fallback.
std::string getJsonAsString(const json& task, std::string_view path)
{
    const json& value = jsonAt(task, path);
    switch (value.type()) {
    case json::value_t::null: return {};
    case json::value_t::number_integer: return std::to_string(value.get<std::int64_t>());
    case json::value_t::number_unsigned: return std::to_string(static_cast<std::int64_t>(value.get<std::uint64_t>()));
    case json::value_t::boolean: return value.get<bool>() ? "true" : "false";
    // Fixed to six decimals: 0.1 becomes "0.100000", and smaller digits are rounded away.
    case json::value_t::number_float: return fmt::format("{:.6f}", value.get<double>());
    default: return value.get<std::string>(); // a text; anything else raises the type error
    }
}

std::int64_t getJsonAsInt64(const json& task, std::string_view path, std::int64_t fallback)
{
    const std::string text = getJsonAsString(task, path);
    if (text.empty())
        return fallback;
    // strtoll sets errno only on an error, so an old ERANGE would otherwise be taken for this
    // call's.
    errno = 0;
    char* end = nullptr;
    const long long value = std::strtoll(text.c_str(), &end, 10);
    // Only a text without leading digits or beyond 64 bits falls back; "12abc" and the float 12.5
    // both read as 12.
    if (end == text.c_str() || errno == ERANGE)
        return fallback;
    return value;
}

std::int32_t getJsonAsInt32(const json& task, std::string_view path, std::int32_t fallback)
{
    const std::int64_t value = getJsonAsInt64(task, path, fallback);
    // A value outside 32 bits gives the fallback and is not cut down.
    if (value < std::numeric_limits<std::int32_t>::min() || value > std::numeric_limits<std::int32_t>::max())
        return fallback;
    return static_cast<std::int32_t>(value);
}

bool getJsonAsBool(const json& task, std::string_view path, bool fallback)
{
    const std::string text = getJsonAsString(task, path);
    if (text.empty())
        return fallback;
    // A text that is present but not "true" is false, not the fallback; so is the number 1.
    return text == "true";
}

double getJsonAsDouble(const json& task, std::string_view path, double fallback)
{
    // A JSON float passes through the six-decimal text, so 0.1234567 is read as 0.123457.
    const std::string text = getJsonAsString(task, path);
    if (text.empty())
        return fallback;
    const char* end = nullptr;
    const double value = CLocale::parseDouble(text.c_str(), &end);
    if (end == text.c_str())
        return fallback;
    return value;
}

namespace {

// The leading number of a text: blanks, a sign, digits, a point, digits and
// an exponent with its own sign ("12abc" reads 12, "1e+05x" reads 100000).
std::string_view leadingNumber(std::string_view text)
{
    std::size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t' || text[i] == '\n' || text[i] == '\r'))
        ++i;
    const std::size_t begin = i;
    const auto digitsFrom = [&](std::size_t at) {
        while (at < text.size() && text[at] >= '0' && text[at] <= '9')
            ++at;
        return at;
    };
    if (i < text.size() && (text[i] == '-' || text[i] == '+'))
        ++i;
    const std::size_t intEnd = digitsFrom(i);
    std::size_t end = intEnd;
    bool digits = intEnd > i;
    // A point needs digits on one side only: "5." and ".5" are numbers, "." is not.
    if (end < text.size() && text[end] == '.') {
        const std::size_t fracEnd = digitsFrom(end + 1);
        digits = digits || fracEnd > end + 1;
        end = fracEnd;
    }
    if (!digits)
        return {};
    // The exponent counts only with a digit in it: "1e" and "1e+x" both read as "1".
    if (end < text.size() && (text[end] == 'e' || text[end] == 'E')) {
        std::size_t e = end + 1;
        if (e < text.size() && (text[e] == '-' || text[e] == '+'))
            ++e;
        if (const std::size_t expEnd = digitsFrom(e); expEnd > e)
            end = expEnd;
    }
    return text.substr(begin, end - begin);
}

// The value without a bound: none when missing or not a number; the flag
// says whether a number was there but beyond 64 bits.
std::optional<std::int64_t> scaledValue(const json& task, std::string_view path, int scale, bool& tooLarge)
{
    tooLarge = false;
    const json& value = jsonAt(task, path);
    std::optional<std::int64_t> scaled;
    if (value.is_number_float()) {
        // The shortest text that gives the double back is the decimal the
        // task wrote (for up to 15 significant digits): 0.29, 1e+05.
        if (!std::isfinite(value.get<double>()))
            return std::nullopt;
        scaled = oxdrv::Decimal::fromDouble(value.get<double>(), scale);
    } else {
        // Must live as long as number, which is a view into it.
        const std::string text = getJsonAsString(task, path);
        std::string_view number = leadingNumber(text);
        if (number.empty())
            return std::nullopt;
        if (number.front() == '+')
            number.remove_prefix(1);
        scaled = oxdrv::Decimal::fromText(number, scale);
    }
    // Reached only when a number was found, so an empty result here means it did not fit, not that
    // it was missing.
    tooLarge = !scaled.has_value();
    return scaled;
}

} // namespace

// With scale 2, 12.34 gives 1234; if max is 1000, the same input gives OutOfRange and still
// carries 1234.
ScaledNumber readScaled(const json& task, std::string_view path, int scale, std::int64_t max)
{
    bool tooLarge = false;
    const auto value = scaledValue(task, path, scale, tooLarge);
    // Tested first, because an oversized number also comes without a value and would pass for a
    // missing one below.
    if (tooLarge)
        return {ScaledNumber::State::OutOfRange, 0};
    // A negative number is treated like a missing one.
    if (!value || *value < 0)
        return {};
    if (*value > max)
        return {ScaledNumber::State::OutOfRange, *value};
    return {ScaledNumber::State::Value, *value};
}

// Has no bound and lets negatives through: "-5" with scale 2 gives -500. Missing, unreadable and
// oversized numbers all give the fallback, so use readScaled where they must be told apart.
std::int64_t getJsonAsScaled(const json& task, std::string_view path, int scale, std::int64_t fallback)
{
    bool tooLarge = false;
    return scaledValue(task, path, scale, tooLarge).value_or(fallback);
}

} // namespace kkt_driver
