#pragma once

#include <string>

namespace Rvk10::FiscalPrinter {

// The description of one device setting in a model's parameter table; a table ends at the
// first entry whose id is negative.
struct KKTParameter {
    int id;
    const wchar_t *name;
    const char *typeName;  // "int", "list", "string", "cliche", "bool", "date", "color"
    bool excludeFromSettingsReport;
};

}
