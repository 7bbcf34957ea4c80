// The register's answer to one command: a result code and the answer fields.
#pragma once

#include "Bytes.h"
#include "Fields.h"
#include "ResultCodes.h"

#include <string>
#include <vector>

struct FiscalAnswer {
    uint16_t result = Result::OK;
    Bytes data;              // fields as they travel
    bool restart = false;    // the register restarts once the answer is out
    bool reboot = false;     // the register restarts instead of answering (its links drop)

    // An answer without fields: a refusal, or OK from a part that answers codes.
    static FiscalAnswer code(uint16_t result) { return FiscalAnswer{result, {}, false}; }
    static FiscalAnswer fields(const std::vector<std::string>& values)
    {
        return FiscalAnswer{Result::OK, Fields::join(values), false};
    }
    static FiscalAnswer fields(const std::vector<Bytes>& values)
    {
        return FiscalAnswer{Result::OK, Fields::join(values), false};
    }
};
