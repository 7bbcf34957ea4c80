#include "fiscal_printer/name_tables.h"

#include <charconv>
#include <mutex>
#include <vector>

#include "utils/encodings.h"
#include "utils/string_conversions.h"
#include "utils/wide_format.h"

namespace Rvk10::FiscalPrinter {

namespace {

std::map<int, std::wstring> &propertyTable()
{
    static std::map<int, std::wstring> table;
    return table;
}

std::map<int, std::map<int, std::wstring>> &enumTable()
{
    static std::map<int, std::map<int, std::wstring>> table;
    return table;
}

std::once_flag propertyNamesBuilt;
std::once_flag enumNamesBuilt;

constexpr int firstPropertyId = 65536;
constexpr unsigned propertyIdRange = 903;

}

void initPropertyNames()
{
    std::call_once(propertyNamesBuilt, [] {
        auto &table = propertyTable();
        for (std::size_t i = 0; i < NameTables::propertyRowCount; ++i) {
            const auto &row = NameTables::propertyRows[i];
            table[row.id] = Utils::Encodings::to_wchar(row.name, Utils::Encodings::UTF8);
        }
    });
}

void initEnumNames()
{
    std::call_once(enumNamesBuilt, [] {
        auto &table = enumTable();
        for (std::size_t i = 0; i < NameTables::enumRowCount; ++i) {
            const auto &row = NameTables::enumRows[i];
            table[row.property][row.value] = Utils::Encodings::to_wchar(row.name, Utils::Encodings::UTF8);
        }
    });
}

std::wstring NameTables::propertyName(int id)
{
    if (static_cast<unsigned>(id - firstPropertyId) >= propertyIdRange)
        return Utils::StringUtils::toWString(id);
    initPropertyNames();
    const auto &table = propertyTable();
    const auto found = table.find(id);
    return found == table.end() ? std::wstring() : found->second;
}

void NameTables::appendPropertyName(std::string &out, int id)
{
    if (static_cast<unsigned>(id - firstPropertyId) >= propertyIdRange) {
        char digits[16];
        const auto end = std::to_chars(digits, digits + sizeof digits, id).ptr;
        out.append(digits, static_cast<std::size_t>(end - digits));
        return;
    }
    // The names in UTF-8 by id, as the wide names give them.
    static const std::vector<std::string> names = [] {
        initPropertyNames();
        std::vector<std::string> made(propertyIdRange);
        for (const auto &[property, name] : propertyTable())
            if (static_cast<unsigned>(property - firstPropertyId) < propertyIdRange)
                Utils::wide_append_utf8(made[static_cast<std::size_t>(property - firstPropertyId)], name);
        return made;
    }();
    out += names[static_cast<std::size_t>(id - firstPropertyId)];
}

bool NameTables::enumName(int property, int value, std::wstring &name)
{
    const std::wstring *found = findEnumName(property, value);
    if (found)
        name = *found;
    return found != nullptr;
}

const std::wstring *NameTables::findEnumName(int property, int value)
{
    initEnumNames();
    const auto &table = enumTable();
    const auto group = table.find(property);
    if (group == table.end())
        return nullptr;
    const auto found = group->second.find(value);
    return found == group->second.end() ? nullptr : &found->second;
}

bool NameTables::hasEnumGroup(int property)
{
    initEnumNames();
    return enumTable().count(property) != 0;
}

const std::map<int, std::wstring> &NameTables::propertyNames()
{
    initPropertyNames();
    return propertyTable();
}

const std::map<int, std::map<int, std::wstring>> &NameTables::enumNames()
{
    initEnumNames();
    return enumTable();
}

}
