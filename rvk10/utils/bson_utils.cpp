#include "utils/bson_utils.h"

#include <cstdint>
#include <vector>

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
    char *json = bson_as_relaxed_extended_json(document, nullptr);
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

}
