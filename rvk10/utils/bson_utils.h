#pragma once

#include <bson/bson.h>
#include <cstddef>
#include <string>

#include "utils/cmdbuf.h"

namespace Rvk10::Utils {

// BSON documents as relaxed Extended JSON text, for the log, and the check of a document that
// came from outside.
class BsonUtils {
public:
    // Documents, arrays and code scopes within one another at most this deep: libbson's
    // validation recurses once a level, and a document of 64 MiB could nest millions.
    static constexpr std::size_t MaxNesting = 100;

    // Whether the bytes are one whole valid BSON document nested at most MaxNesting deep.
    static bool isDocument(const CmdBuf &bytes);
    static std::string bsonToCString(const bson_t *document);
    static std::wstring bsonToString(const bson_t *document);
    static std::string bsonToCString(const CmdBuf &bytes);
    static std::wstring bsonToString(const CmdBuf &bytes);
};

}
