// Services of the driver handle around its methods: parameter logging, model lists, single
// settings and usage statistics.
#include <charconv>
#include <cstring>
#include <mutex>
#include <utility>
#include <vector>

#include <json/value.h>

#include "transports/abstract_port.h"
#include "fiscal_printer/driver_environment.h"
#include "fiscal_printer/fiscal_printer.h"
#include "fiscal_printer/fiscal_printer_detector.h"
#include "fiscal_printer/fiscal_printer_handle.h"
#include "fiscal_printer/model_table.h"
#include "fiscal_printer/name_tables.h"
#include "fiscal_printer/stub_detector.h"
#include "fiscal_printer/usage_statistics.h"
#include "utils/encodings.h"
#include "utils/json_log_mask.h"
#include "utils/logger.h"
#include "utils/property.h"
#include "utils/routine.h"
#include "utils/secret_settings.h"
#include "utils/string_conversions.h"
#include "utils/string_utils.h"
#include "utils/thread.h"
#include "utils/wide_format.h"

namespace Rvk10::FiscalPrinter {

namespace {

using Utils::Encodings::to_char;
using Utils::Encodings::to_wchar;
using Utils::Encodings::UTF8;

const char *const loggedPasswordMask = "********";

// The id whose value names apply to a parameter.
int enumGroupOf(int id)
{
    switch (id) {
    case 1055: return 1062;
    case 1209: return LIBRVK_PARAM_FFD_VERSION;
    case 1222: return 1057;
    case LIBRVK_PARAM_DEVICE_FFD_VERSION:
    case LIBRVK_PARAM_FN_FFD_VERSION:
    case LIBRVK_PARAM_DEVICE_MIN_FFD_VERSION:
    case LIBRVK_PARAM_DEVICE_MAX_FFD_VERSION:
    case LIBRVK_PARAM_FN_MAX_FFD_VERSION:
        return LIBRVK_PARAM_FFD_VERSION;
    case LIBRVK_PARAM_UC_LAYER_2:
    case LIBRVK_PARAM_UC_LAYER_3:
    case LIBRVK_PARAM_UC_LAYER_4:
        return LIBRVK_PARAM_UC_LAYER_1;
    default:
        return id;
    }
}

// The name of the value of a parameter that has value names, and the value: null where the
// parameter has none or the table has no name for its value.
const std::wstring *valueName(Utils::Property *property, const char *method, int &value)
{
    const int group = enumGroupOf(property->id());
    try {
        if (!NameTables::hasEnumGroup(group))
            return nullptr;
        value = static_cast<int>(property->asInteger());
        return NameTables::findEnumName(group, std::strcmp(method, "flashFirmware") == 0 ? value + 1000 : value);
    } catch (...) {
        return nullptr;
    }
}

void appendNumber(std::string &line, int number)
{
    char digits[16];
    const auto end = std::to_chars(digits, digits + sizeof digits, number).ptr;
    line.append(digits, static_cast<std::size_t>(end - digits));
}

// Whether a parameter set names a tag of a buyer's personal data (LIBRVK_PARAM_TAG_NUMBER, as a
// record of a document's attributes or an attribute written by its number): its value
// (LIBRVK_PARAM_TAG_VALUE) is then that data.
bool namesPersonalTag(const Utils::Properties &properties)
{
    for (Utils::Property *property : properties) {
        if (property->id() != LIBRVK_PARAM_TAG_NUMBER)
            continue;
        try {
            if (Utils::JsonLogMask::isPersonalParameter(static_cast<int>(property->asInteger())))
                return true;
        } catch (const std::exception &) {
        }
    }
    return false;
}

// The value of a parameter as its line shows it, appended to the line. Passwords, a buyer's
// personal data (personalTag: the set's tag value is one), the value of a secret device setting
// (secretSetting: the call names one) and the secrets inside JSON tasks never reach the log (nor
// the system log, which copies it).
void appendLoggedValue(std::string &line, Utils::Property *property, const char *method, bool secretSetting,
                       bool personalTag = false)
{
    if (property->id() == LIBRVK_PARAM_USER_PASSWORD || (secretSetting && property->id() == LIBRVK_PARAM_SETTING_VALUE)) {
        line += loggedPasswordMask;
        return;
    }
    if (Utils::JsonLogMask::isPersonalParameter(property->id())
        || (personalTag && property->id() == LIBRVK_PARAM_TAG_VALUE)) {
        Utils::wide_append_utf8(line, to_wchar(Utils::JsonLogMask::MASK, UTF8));
        return;
    }
    if (property->id() == LIBRVK_PARAM_JSON_DATA) {
        const std::wstring value = FiscalPrinterHandle::propertyLogValue(property, method);
        // A text parameter is shown between double quotes.
        const bool quoted = value.size() >= 2 && value.front() == L'"' && value.back() == L'"';
        const std::string text = to_char(quoted ? value.substr(1, value.size() - 2) : value, UTF8);
        if (quoted)
            line += '"';
        line += Utils::JsonLogMask::maskedUtf8(text);
        if (quoted)
            line += '"';
        return;
    }
    int value = 0;
    if (const std::wstring *name = valueName(property, method, value)) {
        Utils::wide_append_utf8(line, *name);
        line += " (";
        appendNumber(line, value);
        line += ')';
        return;
    }
    Utils::wide_append_utf8(line, property->printableText());
}

// A parameter's line: "<direction><name> (<id><closing><value>".
void appendPropertyLine(std::string &line, const char *direction, Utils::Property *property, const char *closing,
                        const char *method, bool secretSetting, bool personalTag)
{
    line += direction;
    NameTables::appendPropertyName(line, property->id());
    line += " (";
    appendNumber(line, property->id());
    line += closing;
    appendLoggedValue(line, property, method, secretSetting, personalTag);
}

Json::Value modelList(bool (*qualifies)(const ModelTable::FiscalPrinterDescription &))
{
    Json::Value list(Json::arrayValue);
    for (const auto &row : ModelTable::descriptions()) {
        if (!row.connectable || !row.listed || !qualifies(row))
            continue;
        Json::Value entry(Json::objectValue);
        entry["key"] = std::to_string(row.model);
        entry["description"] = to_char(row.description, UTF8);
        list.append(entry);
    }
    return list;
}

int channelOf(FiscalPrinterDetector *detector, FiscalPrinter *device)
{
    if (detector->settings().RemoteServerAddr.size() > 0)
        return 7;
    switch (device->getPortType()) {
    case LIBRVK_PORT_USB: return 0;
    case LIBRVK_PORT_TCPIP: return 4;
    case LIBRVK_PORT_BLUETOOTH: return 5;
    case LIBRVK_PORT_COM: {
        static const int serialChannels[] = {2, 3, 1, 6, 1};
        const int subtype = device->getPortSubType();
        return subtype >= 0 && subtype < 5 ? serialChannels[subtype] : 1;
    }
    default: return 0;
    }
}

}

std::wstring FiscalPrinterHandle::propertyNameAsString(int id)
{
    return NameTables::propertyName(id);
}

std::wstring FiscalPrinterHandle::propertyLogValue(Utils::Property *property, const std::string &method)
{
    int value = 0;
    if (const std::wstring *name = valueName(property, method.c_str(), value))
        return Utils::StringUtils::format(L"%ls (%d)", name->c_str(), value);
    return property->printableText();
}

void FiscalPrinterHandle::logInputProperties(const char *method)
{
    // The setting named by the call, for its value here and in the outputs.
    m_secretSettingCall = false;
    for (Utils::Property *property : m_inputParams) {
        if (property->id() != LIBRVK_PARAM_SETTING_ID)
            continue;
        try {
            m_secretSettingCall = m_secretSettingCall || Utils::SecretSettings::isSecret(property->asInteger());
        } catch (const std::exception &) {
        }
    }
    Logger *log = Logger::instance();
    // The values (names, masked JSON) are formatted only when the lines are written.
    if (!log->isEnabled(Logger::Info, FiscalPrinter::TAG))
        return;
    const bool personalTag = namesPersonalTag(m_inputParams);
    for (Utils::Property *property : m_inputParams)
        log->write(Logger::Info, FiscalPrinter::TAG, [&](std::string &line) {
            appendPropertyLine(line, "> ", property, property->isPrintable() ? ") = " : ", np) = ", method,
                               m_secretSettingCall, personalTag);
        });
    for (Utils::Property *property : m_userParams)
        log->write(Logger::Info, FiscalPrinter::TAG, [&](std::string &line) {
            line += "> USER_";
            appendNumber(line, property->id());
            line += " = ";
            appendLoggedValue(line, property, method, m_secretSettingCall);
        });
}

void FiscalPrinterHandle::logOutputProperties(const char *method)
{
    Logger *log = Logger::instance();
    if (!log->isEnabled(Logger::Info, FiscalPrinter::TAG))
        return;
    const bool personalTag = namesPersonalTag(m_outputParams);
    for (Utils::Property *property : m_outputParams)
        log->write(Logger::Info, FiscalPrinter::TAG, [&](std::string &line) {
            appendPropertyLine(line, "< ", property, ") = ", method, m_secretSettingCall, personalTag);
        });
}

Json::Value FiscalPrinterHandle::modelsMapping()
{
    return modelList([](const ModelTable::FiscalPrinterDescription &) { return true; });
}

Json::Value FiscalPrinterHandle::orbekOnlyModelsMapping()
{
    return modelList([](const ModelTable::FiscalPrinterDescription &row) { return row.inOrbekOnlyList; });
}

Json::Value FiscalPrinterHandle::modelsFor1CMapping()
{
    return modelList([](const ModelTable::FiscalPrinterDescription &row) { return row.inList1C; });
}

Json::Value FiscalPrinterHandle::autoModelsMapping()
{
    return modelList([](const ModelTable::FiscalPrinterDescription &row) { return row.inAutoList; });
}

std::wstring FiscalPrinterHandle::singleSetting(const std::wstring &name) const
{
    std::lock_guard<std::mutex> lock(m_singleSettingsMutex);
    const auto found = m_singleSettings.find(name);
    return found == m_singleSettings.end() ? std::wstring() : found->second;
}

void FiscalPrinterHandle::setSingleSetting(const std::wstring &name, const std::wstring &value)
{
    std::lock_guard<std::mutex> lock(m_singleSettingsMutex);
    m_singleSettings[name] = value;
}

void FiscalPrinterHandle::fillSingleSettings()
{
    const Settings settings = m_detector->settings();
    std::vector<std::pair<std::wstring, std::wstring>> values;
    for (const Settings::Key &key : Settings::keys()) {
        switch (key.kind) {
        case Settings::Key::Text:
            values.emplace_back(key.name, std::wstring(key.name) == L"RemoteServerAddr"
                                              ? Utils::StringUtils::trim(settings.*key.text, true, true, L" ")
                                              : settings.*key.text);
            break;
        case Settings::Key::Integer:
            values.emplace_back(key.name, Utils::StringUtils::toWString(settings.*key.integer));
            break;
        case Settings::Key::Flag:
            values.emplace_back(key.name, settings.*key.flag ? L"1" : L"0");
            break;
        }
    }
    std::lock_guard<std::mutex> lock(m_singleSettingsMutex);
    for (auto &[name, value] : values)
        m_singleSettings[name] = std::move(value);
}

Settings FiscalPrinterHandle::parsedSingleSettings() const
{
    Settings settings;
    for (const Settings::Key &key : Settings::keys()) {
        const std::wstring text = singleSetting(key.name);
        if (key.kind == Settings::Key::Text) {
            settings.*key.text = text;
            continue;
        }
        if (key.kind == Settings::Key::Flag) {
            // A flag is set by a number other than 0; any other text clears it.
            settings.*key.flag = Utils::StringUtils::fromWString<int>(text) != 0;
            continue;
        }
        bool ok = false;
        settings.*key.integer = Utils::StringUtils::fromWString<int>(text, &ok);
        if (!ok)
            throw Utils::Exception(LIBRVK_ERROR_INVALID_SETTINGS,
                                   Utils::StringUtils::format(L"Не удалось получить значение настройки [%ls]", key.name));
    }
    return settings;
}

void FiscalPrinterHandle::applySingleSettings()
{
    reset(parsedSingleSettings());
}

void FiscalPrinterHandle::runStatSend()
{
    if (DriverEnvironment::aoConfig() & 1)
        return;
    if (DriverEnvironment::statisticsHost().empty() || DriverEnvironment::statisticsKey().empty())
        return;
    const std::shared_ptr<FiscalPrinter> device = impl();
    Monitoring::MonitoringDeviceData report;
    report.serialNumber = to_char(device->getSerialNumber(), UTF8);
    report.deviceModel = device->getDeviceModel();
    report.settingsModel = device->settings().Model;
    report.platform = device->getDevicePlatform();
    report.channel = channelOf(m_detector.get(), device.get());
    report.createdAt = m_createdAt;
    report.deviceSettings = device->getMonitoringDeviceSettings();
    if (report.serialNumber.empty())
        return;
    std::lock_guard<std::mutex> lock(m_routinesMutex);
    std::unique_ptr<Utils::Threading::Routine> collector(UsageStatistics::createCollector(report));
    if (!collector)
        return;
    std::unique_ptr<Utils::Threading::Thread> thread(Utils::Threading::Thread::create(collector.get(), "MON"));
    thread->start(0, 1);
    m_collectors.push_back(std::move(collector));
    m_threads.push_back(std::move(thread));
}

std::size_t FiscalPrinterHandle::statisticsRoutines() const
{
    std::lock_guard<std::mutex> lock(m_routinesMutex);
    return m_collectors.size();
}

}
