#include "json/jutils.h"

#include "printerprotocol/Decimal.h"

#include <fmt/format.h>

#include <cerrno>
#include <cstdlib>
#include <string_view>

namespace kkt_driver {

const json& jsonAt(const json& task, std::string_view path)
{
    static const json none;
    const json* current = &task;
    std::size_t start = 0;
    bool firstKey = true;
    for (;;) {
        const std::size_t dot = path.find('.', start);
        const std::string_view key = path.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start);
        if (firstKey || !key.empty()) {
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

json getJson(const json& task, std::string_view path)
{
    return jsonAt(task, path);
}

std::string getJsonAsString(const json& task, std::string_view path)
{
    const json& value = jsonAt(task, path);
    switch (value.type()) {
    case json::value_t::null: return {};
    case json::value_t::number_integer: return std::to_string(value.get<std::int64_t>());
    case json::value_t::number_unsigned: return std::to_string(static_cast<std::int64_t>(value.get<std::uint64_t>()));
    case json::value_t::boolean: return value.get<bool>() ? "true" : "false";
    case json::value_t::number_float: return fmt::format("{:.6f}", value.get<double>());
    default: return value.get<std::string>(); // a text; anything else raises the type error
    }
}

std::int64_t getJsonAsInt64(const json& task, std::string_view path, std::int64_t fallback)
{
    const std::string text = getJsonAsString(task, path);
    if (text.empty())
        return fallback;
    errno = 0;
    char* end = nullptr;
    const long long value = std::strtoll(text.c_str(), &end, 10);
    if (end == text.c_str() || errno == ERANGE)
        return fallback;
    return value;
}

bool getJsonAsBool(const json& task, std::string_view path, bool fallback)
{
    const std::string text = getJsonAsString(task, path);
    if (text.empty())
        return fallback;
    return text == "true";
}

double getJsonAsDouble(const json& task, std::string_view path, double fallback)
{
    const std::string text = getJsonAsString(task, path);
    if (text.empty())
        return fallback;
    char* end = nullptr;
    const double value = std::strtod(text.c_str(), &end);
    if (end == text.c_str())
        return fallback;
    return value;
}

std::int64_t getJsonAsScaled(const json& task, std::string_view path, int scale, std::int64_t fallback)
{
    const json& value = jsonAt(task, path);
    std::optional<std::int64_t> scaled;
    if (value.is_number_float()) {
        scaled = oxdrv::Decimal::fromDouble(value.get<double>(), scale);
    } else {
        const std::string text = getJsonAsString(task, path);
        // The leading number of the text: blanks, a sign, digits, a point, digits.
        std::size_t i = 0;
        while (i < text.size() && (text[i] == ' ' || text[i] == '\t' || text[i] == '\n' || text[i] == '\r'))
            ++i;
        const std::size_t begin = i;
        if (i < text.size() && (text[i] == '-' || text[i] == '+'))
            ++i;
        const std::size_t digits = i;
        while (i < text.size() && text[i] >= '0' && text[i] <= '9')
            ++i;
        if (i < text.size() && text[i] == '.') {
            ++i;
            while (i < text.size() && text[i] >= '0' && text[i] <= '9')
                ++i;
        }
        const std::string number = text.substr(begin, i - begin);
        if (i > digits && number.find_first_of("0123456789") != std::string::npos)
            scaled = oxdrv::Decimal::fromText(number[0] == '+' ? number.substr(1) : number, scale);
    }
    return scaled.value_or(fallback);
}

} // namespace kkt_driver
