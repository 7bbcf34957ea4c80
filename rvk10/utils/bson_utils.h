#pragma once

#include <bson/bson.h>
#include <string>

#include "utils/cmdbuf.h"

namespace Rvk10::Utils {

// BSON documents as relaxed Extended JSON text, for the log.
class BsonUtils {
public:
    static std::string bsonToCString(const bson_t *document);
    static std::wstring bsonToString(const bson_t *document);
    static std::string bsonToCString(const CmdBuf &bytes);
    static std::wstring bsonToString(const CmdBuf &bytes);
};

}
