#pragma once

#include <bson/bson.h>
#include <cstddef>
#include <json/value.h>
#include <string>

#include "utils/cmdbuf.h"

namespace Rvk10::Utils {

// BSON documents as relaxed Extended JSON text, for the log, the check of a document that came
// from outside, and documents built from JSON values; numbers as in the C locale, whatever locale
// the host program has set.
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
    // The members of a JSON object (an array's elements keyed by their indexes) appended to the
    // document: what libbson reads from the value's JSON text in the C locale, with no text
    // between (keys stand as they are; none is taken for Extended JSON). An integer becomes an
    // int32 where it fits, else an int64; a real number a double, NaN null. False, the document
    // part-built, for neither an object nor an array, an integer beyond int64 or an infinity.
    static bool appendJson(bson_t *document, const Json::Value &value);
};

}
