#include "utils/bson_utils.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "c_locale.h"
#include "utils/encodings.h"

namespace Rvk10::Utils {

namespace {

// The depth of the containers, walked without recursion; false past `limit` or for a
// container that cannot be entered.
bool nestedWithin(const bson_t *document, std::size_t limit)
{
    // libbson declares its iterator 128-byte aligned on the type name only, which the
    // vector's allocator does not see.
    struct alignas(128) Level {
        bson_iter_t iter;
    };
    std::vector<Level> open(1);
    if (!bson_iter_init(&open.back().iter, document))
        return false;
    while (!open.empty()) {
        bson_iter_t &at = open.back().iter;
        if (!bson_iter_next(&at)) {
            open.pop_back();
            continue;
        }
        bson_iter_t inner;
        if (BSON_ITER_HOLDS_DOCUMENT(&at) || BSON_ITER_HOLDS_ARRAY(&at)) {
            if (open.size() > limit || !bson_iter_recurse(&at, &inner))
                return false;
        } else if (BSON_ITER_HOLDS_CODEWSCOPE(&at)) {
            std::uint32_t codeLength = 0;
            std::uint32_t scopeLength = 0;
            const std::uint8_t *scopeData = nullptr;
            bson_iter_codewscope(&at, &codeLength, &scopeLength, &scopeData);
            bson_t scope;
            if (open.size() > limit || !scopeData || !bson_init_static(&scope, scopeData, scopeLength)
                || !bson_iter_init(&inner, &scope))
                return false;
        } else {
            continue;
        }
        open.push_back(Level{inner});
    }
    return true;
}

// libbson writes a double with printf's "%.20g", which takes its decimal point from the numeric
// locale: in a host program that set a decimal-comma locale 12.5 came out as "12,5", which is no
// JSON. The thread writes it in the C locale; the process's locale is left as it is.
char *relaxedExtendedJson(const bson_t *document)
{
    const locale_t c = CLocale::handle();
    const locale_t previous = c ? ::uselocale(c) : locale_t(0);
    char *json = bson_as_relaxed_extended_json(document, nullptr);
    if (previous)
        ::uselocale(previous);
    return json;
}

// libbson's JSON reader takes a number with strtod, which follows the numeric locale too (under a
// decimal-comma locale "12.5" was read as 12): documents are built from the JSON values instead,
// as that reader builds them in the C locale.
bool appendInteger(bson_t *document, const char *key, int keyLength, std::int64_t value)
{
    if (value >= std::numeric_limits<std::int32_t>::min() && value <= std::numeric_limits<std::int32_t>::max())
        return bson_append_int32(document, key, keyLength, static_cast<std::int32_t>(value));
    return bson_append_int64(document, key, keyLength, value);
}

bool appendMembers(bson_t *document, const Json::Value &container);

bool appendJsonValue(bson_t *document, const std::string &key, const Json::Value &value)
{
    const char *name = key.data();
    const int length = static_cast<int>(key.size());
    switch (value.type()) {
    case Json::nullValue: return bson_append_null(document, name, length);
    case Json::booleanValue: return bson_append_bool(document, name, length, value.asBool());
    case Json::intValue: return appendInteger(document, name, length, value.asInt64());
    case Json::uintValue:
        return value.asUInt64() <= static_cast<Json::UInt64>(std::numeric_limits<std::int64_t>::max())
               && appendInteger(document, name, length, static_cast<std::int64_t>(value.asUInt64()));
    case Json::realValue:
        // JSON text has no NaN (it is written as null) and no infinity (too big to be read).
        if (std::isnan(value.asDouble()))
            return bson_append_null(document, name, length);
        return std::isfinite(value.asDouble()) && bson_append_double(document, name, length, value.asDouble());
    case Json::stringValue: {
        const char *begin = nullptr;
        const char *end = nullptr;
        value.getString(&begin, &end);
        return bson_append_utf8(document, name, length, begin, static_cast<int>(end - begin));
    }
    case Json::arrayValue:
    case Json::objectValue: {
        bson_t inner;
        const bool array = value.isArray();
        if (!(array ? bson_append_array_begin(document, name, length, &inner)
                    : bson_append_document_begin(document, name, length, &inner)))
            return false;
        const bool appended = appendMembers(&inner, value);
        return (array ? bson_append_array_end(document, &inner) : bson_append_document_end(document, &inner))
               && appended;
    }
    }
    return false;
}

// The members of an object, or the elements of an array keyed by their indexes.
bool appendMembers(bson_t *document, const Json::Value &container)
{
    if (container.isArray()) {
        for (Json::ArrayIndex i = 0; i < container.size(); ++i)
            if (!appendJsonValue(document, std::to_string(i), container[i]))
                return false;
        return true;
    }
    for (auto member = container.begin(); member != container.end(); ++member)
        if (!appendJsonValue(document, member.name(), *member))
            return false;
    return true;
}

}

bool BsonUtils::isDocument(const CmdBuf &bytes)
{
    bson_t document;
    std::size_t offset = 0;
    return !bytes.empty() && bson_init_static(&document, bytes.constData(), bytes.size())
           && nestedWithin(&document, MaxNesting) && bson_validate(&document, BSON_VALIDATE_NONE, &offset);
}

std::string BsonUtils::bsonToCString(const bson_t *document)
{
    char *json = relaxedExtendedJson(document);
    if (!json)
        return "<invalid bson>";
    std::string text(json);
    bson_free(json);
    return text;
}

std::wstring BsonUtils::bsonToString(const bson_t *document)
{
    return Encodings::to_wchar(bsonToCString(document), Encodings::UTF8);
}

std::string BsonUtils::bsonToCString(const CmdBuf &bytes)
{
    bson_t document;
    if (!isDocument(bytes) || !bson_init_static(&document, bytes.constData(), bytes.size()))
        return "<invalid bson>";
    return bsonToCString(&document);
}

std::wstring BsonUtils::bsonToString(const CmdBuf &bytes)
{
    return Encodings::to_wchar(bsonToCString(bytes), Encodings::UTF8);
}

bool BsonUtils::appendJson(bson_t *document, const Json::Value &value)
{
    return (value.isObject() || value.isArray()) && appendMembers(document, value);
}

}
