#pragma once

#include <cstddef>
#include <string>

namespace Json {
class Value;
}

namespace Rvk10::FiscalPrinter {

// The value lists of the driver settings offered to a settings screen (rows generated from
// rvk10/data/setting_mappings.tsv).
class SettingValueLists {
public:
    struct Row {
        const char *key;
        int value;
        const char *label;
    };
    static const Row rows[];
    static const std::size_t rowCount;

    // Whether the key has a value list, and the list as [{"key": value, "description": label}].
    static bool has(const std::string &key);
    static Json::Value list(const std::string &key);
};

}
