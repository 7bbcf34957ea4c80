#include "utils/bson_utils.h"

#include "utils/encodings.h"

namespace Rvk10::Utils {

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
    std::size_t offset = 0;
    if (bytes.empty() || !bson_init_static(&document, bytes.constData(), bytes.size())
        || !bson_validate(&document, BSON_VALIDATE_NONE, &offset))
        return "<invalid bson>";
    return bsonToCString(&document);
}

std::wstring BsonUtils::bsonToString(const CmdBuf &bytes)
{
    return Encodings::to_wchar(bsonToCString(bytes), Encodings::UTF8);
}

}
