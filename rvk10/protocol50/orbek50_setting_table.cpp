#include "protocol50/orbek50_setting_table.h"

#include <cstdlib>
#include <sstream>

namespace Rvk10::FiscalPrinter::Orbek {

namespace {

// The models that have protocol 5.0 settings.
const int protocol50Models[] = {48, 50, 57, 61, 62, 63, 64, 66, 67, 69, 70, 76, 77, 78, 80,
                                81, 82, 84, 86, 87, 89, 90, 91, 93, 94, 95, 96, 97, 98, 99};

bool isProtocol50Model(int model)
{
    for (int known : protocol50Models)
        if (known == model)
            return true;
    return false;
}

}

bool Orbek50SettingTable::rowHoldsModel(const char *models, int model)
{
    const std::string list(models);
    if (list == "all")
        return isProtocol50Model(model);
    if (!list.empty() && list[0] == '-')
        return isProtocol50Model(model) && std::atoi(list.c_str() + 1) != model;
    std::istringstream items(list);
    std::string item;
    while (std::getline(items, item, ','))
        if (!item.empty() && std::atoi(item.c_str()) == model)
            return true;
    return false;
}

std::vector<Orbek50SettingDescriptor::Value> Orbek50SettingTable::parseValues(const std::wstring &text)
{
    std::vector<Orbek50SettingDescriptor::Value> values;
    std::wistringstream entries(text);
    std::wstring entry;
    while (std::getline(entries, entry, L'|')) {
        const std::size_t colon = entry.find(L':');
        if (colon == std::wstring::npos)
            continue;
        const std::wstring numbers = entry.substr(0, colon);
        const std::size_t arrow = numbers.find(L'>');
        Orbek50SettingDescriptor::Value value;
        value.driver = static_cast<int>(std::wcstol(numbers.c_str(), nullptr, 10));
        value.device = arrow == std::wstring::npos
                           ? value.driver
                           : static_cast<int>(std::wcstol(numbers.c_str() + arrow + 1, nullptr, 10));
        value.name = entry.substr(colon + 1);
        values.push_back(value);
    }
    return values;
}

std::map<unsigned, Orbek50SettingDescriptor> Orbek50SettingTable::forModel(int model)
{
    std::map<unsigned, Orbek50SettingDescriptor> settings;
    for (std::size_t i = 0; i < rowCount; ++i) {
        const Row &row = rows[i];
        if (!rowHoldsModel(row.models, model))
            continue;
        Orbek50SettingDescriptor descriptor;
        descriptor.number = static_cast<unsigned>(row.number);
        descriptor.address = row.address;
        descriptor.jsonNumber = row.number;
        descriptor.valueType = row.valueType;
        descriptor.bitFirst = row.bitFirst;
        descriptor.bitLast = row.bitLast;
        descriptor.values = parseValues(row.values);
        settings[descriptor.number] = descriptor;
    }
    return settings;
}

std::vector<std::string> Orbek50SettingDescriptor::addressParts() const
{
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (true) {
        const std::size_t colon = address.find(':', start);
        parts.push_back(address.substr(start, colon == std::string::npos ? std::string::npos : colon - start));
        if (colon == std::string::npos)
            return parts;
        start = colon + 1;
    }
}

}
