/*
 * Takes a snapshot of the device's settings when the report begins and then hands it out one
 * record per call. beginReport walks the parameter table and fills m_items, nextRecord moves
 * m_cursor through them, and endReport clears both. The settings are read only in beginReport, so
 * one changed later does not show until the report is begun again.
 */
#include "fiscal_printer/report/settings_report.h"

#include <cstring>

#include "fiscal_printer/fiscal_printer.h"
#include "fiscal_printer/kkt_parameter.h"
#include "utils/exception.h"
#include "utils/integer_property.h"
#include "utils/property.h"
#include "utils/string_property.h"

namespace Rvk10::FiscalPrinter {

namespace {

// Decides whether a failed read drops just that setting or ends the report:
// LIBRVK_ERROR_INVALID_ROW_NUMBER skips one entry, while a code not listed here makes beginReport
// rethrow.
bool skippedSettingError(int code)
{
    switch (code) {
    case LIBRVK_ERROR_NOT_SUPPORTED:
    case LIBRVK_ERROR_INVALID_COMMAND_FORMAT:
    case LIBRVK_ERROR_INVALID_TABLE_NUMBER:
    case LIBRVK_ERROR_INVALID_ROW_NUMBER:
    case LIBRVK_ERROR_INVALID_FIELD_NUMBER:
    case LIBRVK_ERROR_INVALID_SCRIPT_NUMBER:
    case LIBRVK_ERROR_SCRIPTS_FAULT:
        return true;
    default:
        return false;
    }
}

// Names match exactly, case included; a null or unlisted name counts as a number, so "date" gives
// text but "Date" a number.
int settingTypeCode(const char *typeName)
{
    if (!typeName)
        return LIBRVK_ST_NUMBER;
    if (std::strcmp(typeName, "string") == 0 || std::strcmp(typeName, "cliche") == 0 || std::strcmp(typeName, "date") == 0)
        return LIBRVK_ST_STRING;
    if (std::strcmp(typeName, "bool") == 0)
        return LIBRVK_ST_BOOL;
    return LIBRVK_ST_NUMBER;
}

}

// Defined here because the header only forward-declares Utils::Property, and destroying the values
// in m_items needs the complete type.
SettingsReport::~SettingsReport() = default;

void SettingsReport::beginReport(Utils::Properties &)
{
    m_items.clear();
    m_cursor = 0;
    const KKTParameter *parameters = m_device->getParameters();
    // The table ends at the first negative id, and a null table gives an empty report. The same
    // test keeps the unsigned cast below from wrapping.
    for (const KKTParameter *entry = parameters; entry && entry->id >= 0; ++entry) {
        if (entry->excludeFromSettingsReport)
            continue;
        Utils::Properties input;
        Utils::Properties output;
        Utils::Properties user;
        input.push_back(new Utils::IntegerProperty(LIBRVK_PARAM_SETTING_ID, static_cast<std::uint32_t>(entry->id)));
        try {
            m_device->readDeviceSetting(input, output, user);
        } catch (const Utils::Exception &e) {
            input.reset();
            output.reset();
            if (skippedSettingError(e.code()))
                continue;
            throw;
        } catch (...) {
            input.reset();
            output.reset();
            throw;
        }
        // A setting read without a value gets no record. The value is copied because output is
        // reset before the next entry.
        if (Utils::Property *value = output.get(LIBRVK_PARAM_SETTING_VALUE))
            m_items.push_back(SettingItem{entry->id, entry->name ? entry->name : L"", settingTypeCode(entry->typeName),
                                          std::unique_ptr<Utils::Property>(value->copy())});
        input.reset();
        output.reset();
    }
}

void SettingsReport::nextRecord(Utils::Properties &out)
{
    // Checked before out is reset, so a call past the last record leaves out as it was.
    if (m_cursor >= m_items.size())
        throw Utils::Exception(LIBRVK_ERROR_NO_MORE_DATA, std::wstring());
    const SettingItem &item = m_items[m_cursor++];
    out.reset();
    out.push_back(new Utils::IntegerProperty(LIBRVK_PARAM_SETTING_ID, static_cast<std::uint32_t>(item.id)));
    out.push_back(new Utils::StringProperty(LIBRVK_PARAM_SETTING_NAME, item.name));
    out.push_back(item.value->copy());
    out.push_back(new Utils::IntegerProperty(LIBRVK_PARAM_SETTING_TYPE, static_cast<std::uint32_t>(item.type)));
}

void SettingsReport::endReport()
{
    m_items.clear();
    m_cursor = 0;
}

}
