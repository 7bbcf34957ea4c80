#pragma once

#include <bson/bson.h>

#include "utils/cmdbuf.h"
#include "utils/properties.h"

namespace Rvk10::Utils {

// Runs a C API method of the library by name with its parameters and results in BSON:
// request {"m": name, "p": [parameter documents], "w": want the file back, "f": file content},
// answer {"p": [output parameter documents], "f": file content}. A parameter document holds
// "t" (type), "s" (byte-array subtype), "n" (id), "v" (value), "np" (not printable), "u" (user).
class Reflect {
public:
    static void callMethod(void *handle, const CmdBuf &request, CmdBuf &answer);
    static void parseMethodProperties(bson_iter_t *container, Properties &out);
    static void parseMethodProperties(const bson_t *document, Properties &out);
    static void serializeMethodProperties(bson_t *document, const Properties &parameters, bool withUser, bool withNotPrintable);
    // Whether the method table has the name.
    static bool hasMethod(const std::string &name);
};

}
