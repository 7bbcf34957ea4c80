#pragma once

#include <cstddef>
#include <map>
#include <string>

namespace Rvk10::FiscalPrinter {

// The constant names of the parameter ids and of the values of the enumerated parameters and
// fiscal tags (rows generated from rvk10/data). Both tables are built once per process, under
// a once-only guard, and only read afterwards.
class NameTables {
public:
    struct PropertyRow {
        int id;
        const char *name;
    };
    struct EnumRow {
        int property;
        int value;
        const char *name;
    };

    static const PropertyRow propertyRows[];
    static const std::size_t propertyRowCount;
    static const EnumRow enumRows[];
    static const std::size_t enumRowCount;

    // The parameter's name for an id from 65536 to 66438 (empty when the table has none),
    // the decimal id for any other id.
    static std::wstring propertyName(int id);
    // The same name appended to a UTF-8 line.
    static void appendPropertyName(std::string &out, int id);
    // The name of a value of a property, when the table has one.
    static bool enumName(int property, int value, std::wstring &name);
    // The same name where it is kept, or null.
    static const std::wstring *findEnumName(int property, int value);
    // Whether the property has a group of value names.
    static bool hasEnumGroup(int property);

    static const std::map<int, std::wstring> &propertyNames();
    static const std::map<int, std::map<int, std::wstring>> &enumNames();
};

// Fill the tables (only the first call of the process does work).
void initPropertyNames();
void initEnumNames();

}
