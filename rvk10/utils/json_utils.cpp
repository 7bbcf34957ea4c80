#include "utils/json_utils.h"

#include <charconv>
#include <json/reader.h>
#include <json/writer.h>
#include <locale.h>
#include <locale>
#include <memory>
#include <sstream>

#include "utils/encodings.h"
#include "utils/invalid_json_value_type_exception.h"
#include "utils/json_value_not_found_exception.h"
#include "utils/string_utils.h"

namespace Rvk10::Utils::JsonUtils {

namespace {

using Encodings::to_char;
using Encodings::to_wchar;
using Encodings::UTF8;

template<typename T, typename Convert>
T readOptional(const Json::Value &object, const std::wstring &name, const Json::Value &fallback, Convert convert)
{
    try {
        const std::string key = to_char(name, UTF8);
        const Json::Value member = object.isMember(key) ? object[key] : fallback;
        return convert(member);
    } catch (const Json::LogicError &) {
        throw InvalidJsonValueTypeException(name);
    }
}

template<typename T, typename Convert>
T readRequired(const Json::Value &object, const std::wstring &name, Convert convert)
{
    try {
        const std::string key = to_char(name, UTF8);
        if (!object.isMember(key))
            throw JsonValueNotFoundException(name);
        return convert(object[key]);
    } catch (const Json::LogicError &) {
        throw JsonValueNotFoundException(name);
    }
}

std::wstring asWide(const Json::Value &value)
{
    return to_wchar(value.asString(), UTF8);
}

// The reader's and the writer's settings are made once: each builder makes a settings object
// of its own, and only its const factory is used afterwards (safe from several threads).
const Json::StreamWriterBuilder &compactWriter()
{
    static const Json::StreamWriterBuilder builder = [] {
        Json::StreamWriterBuilder made;
        made["indentation"] = "";
        made["emitUTF8"] = true;
        return made;
    }();
    return builder;
}

const Json::CharReaderBuilder &readerBuilder(bool collectComments)
{
    static const auto made = [](bool comments) {
        Json::CharReaderBuilder builder;
        builder["collectComments"] = comments;
        return builder;
    };
    static const Json::CharReaderBuilder withComments = made(true);
    static const Json::CharReaderBuilder withoutComments = made(false);
    return collectComments ? withComments : withoutComments;
}

std::string compactText(const Json::Value &value) { return Json::writeString(compactWriter(), value); }

void readReals(const char *begin, std::size_t size, Json::Value &value)
{
    if (value.isArray() || value.isObject()) {
        for (Json::Value &inner : value)
            readReals(begin, size, inner);
        return;
    }
    if (value.type() != Json::realValue)
        return;
    const std::ptrdiff_t start = value.getOffsetStart();
    const std::ptrdiff_t limit = value.getOffsetLimit();
    if (start < 0 || limit <= start || static_cast<std::size_t>(limit) > size)
        return;
    const char *from = begin + start;
    const char *to = begin + limit;
    double number = 0;
    const auto [stop, fault] = std::from_chars(from, to, number);
    if (fault == std::errc() && stop == to) {
        value = number;
    } else if (fault == std::errc::result_out_of_range) {
        // As the reader takes a number beyond the range in the C locale: an infinity, or a zero
        // of its sign for one too small (strtod in the C locale tells which).
        static const locale_t c = ::newlocale(LC_ALL_MASK, "C", locale_t(0));
        if (c)
            value = ::strtod_l(std::string(from, static_cast<std::size_t>(to - from)).c_str(), nullptr, c);
    }
}

}

int parseInt(const Json::Value &object, const std::wstring &name, int defaultValue)
{
    return readOptional<int>(object, name, Json::Value(defaultValue), [](const Json::Value &v) { return v.asInt(); });
}

int parseInt(const Json::Value &object, const std::wstring &name)
{
    return readRequired<int>(object, name, [](const Json::Value &v) { return v.asInt(); });
}

unsigned int parseUInt(const Json::Value &object, const std::wstring &name, int defaultValue)
{
    return readOptional<unsigned int>(object, name, Json::Value(defaultValue), [](const Json::Value &v) { return v.asUInt(); });
}

unsigned int parseUInt(const Json::Value &object, const std::wstring &name)
{
    return readRequired<unsigned int>(object, name, [](const Json::Value &v) { return v.asUInt(); });
}

bool parseBoolean(const Json::Value &object, const std::wstring &name, bool defaultValue)
{
    return readOptional<bool>(object, name, Json::Value(defaultValue), [](const Json::Value &v) { return v.asBool(); });
}

bool parseBoolean(const Json::Value &object, const std::wstring &name)
{
    return readRequired<bool>(object, name, [](const Json::Value &v) { return v.asBool(); });
}

std::wstring parseString(const Json::Value &object, const std::wstring &name, const std::wstring &defaultValue)
{
    return readOptional<std::wstring>(object, name, Json::Value(to_char(defaultValue, UTF8)), asWide);
}

std::wstring parseString(const Json::Value &object, const std::wstring &name)
{
    return readRequired<std::wstring>(object, name, asWide);
}

double parseDouble(const Json::Value &object, const std::wstring &name, double defaultValue)
{
    return readOptional<double>(object, name, Json::Value(defaultValue), [](const Json::Value &v) { return v.asDouble(); });
}

double parseDouble(const Json::Value &object, const std::wstring &name)
{
    return readRequired<double>(object, name, [](const Json::Value &v) { return v.asDouble(); });
}

std::wstring makePath(const std::wstring &parent, const std::wstring &name)
{
    return name.empty() ? parent : StringUtils::format(L"%ls.%ls", parent.c_str(), name.c_str());
}

std::wstring jsonToStringStyled(const Json::Value &value)
{
    if (value.isNull())
        return {};
    Json::StreamWriterBuilder builder;
    builder["indentation"] = "   ";
    builder["emitUTF8"] = true;
    return to_wchar(Json::writeString(builder, value) + "\n", UTF8);
}

std::wstring jsonToStringFast(const Json::Value &value)
{
    if (value.isNull())
        return {};
    std::string text = compactText(value);
    StringUtils::replace(text, "\n", "");
    return to_wchar(text, UTF8);
}

std::string jsonToCStringFast(const Json::Value &value)
{
    if (value.isNull())
        return {};
    return compactText(value) + "\n";
}

bool parse(const std::string &text, Json::Value &root, std::string *errors, bool collectComments)
{
    std::unique_ptr<Json::CharReader> reader(readerBuilder(collectComments).newCharReader());
    std::string messages;
    bool ok = false;
    try {
        ok = reader->parse(text.data(), text.data() + text.size(), &root, &messages);
    } catch (const std::exception &e) {
        // Nesting beyond the reader's depth limit is refused like any other malformed text.
        messages = e.what();
        root = Json::Value();
    }
    // jsoncpp reads a real number through a stream of the C++ global locale: where a host
    // program made that a locale with a decimal comma, "12.5" came out 12 with no fault told.
    // The reals are read again as JSON has them then.
    if (ok && std::use_facet<std::numpunct<char>>(std::locale()).decimal_point() != '.')
        readReals(text.data(), text.size(), root);
    if (errors)
        *errors = messages;
    return ok;
}

}
