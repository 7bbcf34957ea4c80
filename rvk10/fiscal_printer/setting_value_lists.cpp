/*
 * Looks up the generated rows by key with a linear scan; a key may span several rows, one for each
 * value, and they come back in table order.
 */
#include "fiscal_printer/setting_value_lists.h"

#include <json/value.h>

#include "utils/string_conversions.h"

namespace Rvk10::FiscalPrinter {

bool SettingValueLists::has(const std::string &key)
{
    for (std::size_t i = 0; i < rowCount; ++i)
        if (key == rows[i].key)
            return true;
    return false;
}

Json::Value SettingValueLists::list(const std::string &key)
{
    // A key without rows gives an empty array, not null. The integer value goes out as text, so 5
    // becomes "5".
    Json::Value result(Json::arrayValue);
    for (std::size_t i = 0; i < rowCount; ++i) {
        if (key != rows[i].key)
            continue;
        Json::Value entry(Json::objectValue);
        entry["key"] = Utils::StringUtils::toString(rows[i].value);
        entry["description"] = rows[i].label;
        result.append(entry);
    }
    return result;
}

}
