#pragma once

#include <cstddef>
#include <map>
#include <string>
#include <vector>

namespace Rvk10::FiscalPrinter::Orbek {

// Where one device setting of a protocol 5.0 register lives and how its value reads.
struct Orbek50SettingDescriptor {
    struct Value {
        int driver;
        int device;
        std::wstring name;
    };
    unsigned number = 0;
    // "0:G:R:W:I", "minipos:G:R:W:I", "user:N", "file" or "cliche:N".
    std::string address;
    // The key of the setting in the local JSON settings (source "file").
    int jsonNumber = 0;
    int valueType = 0;
    int bitFirst = -1;
    int bitLast = -1;
    // Driver value and device value of each named value; empty when the setting has none.
    std::vector<Value> values;

    // The address split at ':' (at least one part).
    std::vector<std::string> addressParts() const;
};

// The settings of the protocol 5.0 models (data/orbek50_settings.tsv).
class Orbek50SettingTable {
public:
    struct Row {
        int number;
        const char *address;
        int valueType;
        int bitFirst;
        int bitLast;
        const char *models;      // "all", "-N" (all but N) or a list "48,61,..."
        const wchar_t *values;   // "driver[>device]:text|..." or empty
    };
    static const Row rows[];
    static const std::size_t rowCount;

    // The settings of a model, by number.
    static std::map<unsigned, Orbek50SettingDescriptor> forModel(int model);
    static bool rowHoldsModel(const char *models, int model);
    static std::vector<Orbek50SettingDescriptor::Value> parseValues(const std::wstring &text);
};

}
