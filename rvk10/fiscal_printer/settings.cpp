/*
 * Converts a handle's settings between JSON text and the Settings record, and makes a masked text
 * for the log. Reading goes from parse through the readAs functions, which find the key, to
 * boolOf, intOf or stringOf, which convert its value; a value that cannot be converted ends in an
 * exception whose text names the key. Writing goes through the table of keys(), which ties each
 * name to its field by a member pointer. Defaults are given in reset and again in parse, so a new
 * setting needs a field, its default in both and a row in keys().
 */
#include "fiscal_printer/settings.h"

#include <json/value.h>

#include "fiscal_printer/script_context.h"
#include "librvk10.h"
#include "utils/encodings.h"
#include "utils/exception.h"
#include "utils/json_utils.h"
#include "utils/string_conversions.h"
#include "utils/string_utils.h"

namespace Rvk10::FiscalPrinter {

namespace {

using Utils::Encodings::to_char;
using Utils::Encodings::to_wchar;
using Utils::Encodings::UTF8;

// The length is fixed, so the mask does not show how long a password is.
const wchar_t *const passwordMask = L"********";

// Each format passed in holds one %ls, filled with the key. Being [[noreturn]], it lets the
// converters below end on this call without a return value.
[[noreturn]] void settingFailure(const wchar_t *format, const std::wstring &key)
{
    throw Utils::Exception(LIBRVK_ERROR_INVALID_SETTINGS, Utils::StringUtils::format(format, key.c_str()));
}

// The member of a required key: absent or null is an error.
const Json::Value &requiredMember(const Json::Value &value, const std::wstring &key)
{
    // The reference returned points into value, so it must not be used after value is gone.
    const std::string name = to_char(key, UTF8);
    if (!value.isMember(name))
        settingFailure(L"Отсутствует обязательная настройка [%ls]", key);
    const Json::Value &member = value[name];
    // Null is refused here because the converters would quietly turn it into false, 0 or an empty
    // text.
    if (member.isNull())
        settingFailure(L"Отсутствует значение настройки [%ls]", key);
    return member;
}

// Null is false even for a key whose default is true: "AutoReconnect": null turns it off, while
// leaving the key out keeps it on. A number is true unless it is zero, so 2 and -1 are both true;
// text such as "true" is refused.
bool boolOf(const Json::Value &member, const std::wstring &key)
{
    if (member.isNull())
        return false;
    if (member.isBool())
        return member.asBool();
    if (member.isNumeric())
        return member.asDouble() != 0.0;
    settingFailure(L"Не удалось получить значение настройки [%ls]", key);
}

// Accepts numbers written as text, so "5555" and 5555 give the same result. Null gives 0, not the
// caller's default, and true gives 1.
int intOf(const Json::Value &member, const std::wstring &key)
{
    if (member.isString()) {
        bool ok = false;
        const int result = Utils::StringUtils::fromString<int>(member.asString(), &ok);
        if (!ok)
            settingFailure(L"Не удалось получить значение настройки [%ls]", key);
        return result;
    }
    if (member.isNull() || member.isBool() || member.isNumeric()) {
        // asInt throws a LogicError for a number outside the int range, such as 3000000000;
        // swallowing it leads to the failure below, which names the key.
        try {
            return member.asInt();
        } catch (const Json::LogicError &) {
        }
    }
    settingFailure(L"Не удалось получить значение настройки [%ls]", key);
}

// Numbers and flags are taken as their JSON text, so ComFile may be given as 1 or as "1". Arrays
// and objects fail.
std::wstring stringOf(const Json::Value &member, const std::wstring &key)
{
    if (member.isNull())
        return {};
    if (member.isString())
        return to_wchar(member.asString(), UTF8);
    if (member.isBool() || member.isNumeric()) {
        std::string text = Utils::JsonUtils::jsonToCStringFast(member);
        // Relies on the writer ending its text with one extra character; without that, 5555 would
        // come out as 555.
        text.pop_back();
        return to_wchar(text, UTF8);
    }
    settingFailure(L"Не удалось получить значение настройки [%ls]", key);
}

}

// Only an absent key takes the default; a present one goes through boolOf, and a wrong type fails
// instead of falling back.
bool readAsBool(const Json::Value &value, const std::wstring &key, bool defaultValue)
{
    const std::string name = to_char(key, UTF8);
    return value.isMember(name) ? boolOf(value[name], key) : defaultValue;
}

bool readAsBool(const Json::Value &value, const std::wstring &key)
{
    return boolOf(requiredMember(value, key), key);
}

// For BaudRate with the default 115200, an absent key gives 115200, null gives 0, "9600" gives
// 9600 and an array fails.
int readAsInt(const Json::Value &value, const std::wstring &key, int defaultValue)
{
    const std::string name = to_char(key, UTF8);
    return value.isMember(name) ? intOf(value[name], key) : defaultValue;
}

int readAsInt(const Json::Value &value, const std::wstring &key)
{
    return intOf(requiredMember(value, key), key);
}

// A key present with an empty text or null gives an empty text; it does not bring the default
// back.
std::wstring readAsString(const Json::Value &value, const std::wstring &key, const std::wstring &defaultValue)
{
    const std::string name = to_char(key, UTF8);
    return value.isMember(name) ? stringOf(value[name], key) : defaultValue;
}

std::wstring readAsString(const Json::Value &value, const std::wstring &key)
{
    return stringOf(requiredMember(value, key), key);
}

// The numeric and flag fields have no initialisers in the class, so reset must give each of them a
// value, or a new record would hold indeterminate ones.
Settings::Settings()
{
    reset();
}

void Settings::reset()
{
    Model = LIBRVK_MODEL_AUTO;
    AccessPassword.clear();
    UserPassword.clear();
    Port = LIBRVK_PORT_TCPIP;
    BaudRate = LIBRVK_PORT_BR_115200;
    Bits = LIBRVK_PORT_BITS_8;
    Parity = LIBRVK_PORT_PARITY_NO;
    StopBits = LIBRVK_PORT_SB_1;
    IPAddress = L"192.168.1.10";
    IPPort = 5555;
    MACAddress = L"FF:FF:FF:FF:FF:FF";
    ComFile = L"1";
    UsbDevicePath = L"auto";
    OfdChannel = LIBRVK_OFD_CHANNEL_PROTO;
    AutoEnableBluetooth = true;
    AutoDisableBluetooth = false;
    DocumentsJournalPath.clear();
    UseDocumentsJournal = false;
    AutoReconnect = true;
    InvertCashDrawerStatus = false;
    RemoteServerAddr.clear();
    RemoteServerConnectionTimeout = 10000;
    ValidateMarksWithFnmOnly = false;
    AutoMeasurementUnit = false;
    SilentReboot = LIBRVK_SILENT_REBOOT_NO;
    AutoTimeSync = false;
    AutoTimeSyncTime = 15;
    MergeReceiptItems = LIBRVK_MERGE_RECEIPT_NO;
    TimeZone = LIBRVK_TIME_ZONE_2;
    RemoteTimeout = 0;
    UseCommodityNameForAdvance = false;
    OfdAddress.clear();
    MarkingServerAddress.clear();
    RemoteFilesPath.clear();
    // The script limits use the engine's own constants both here and in parse, so these defaults
    // cannot drift apart.
    ScriptTimeLimit = Scripts::Context::DEFAULT_TIME_LIMIT_MS;
    ScriptHeapLimit = Scripts::Context::DEFAULT_HEAP_LIMIT_MIB;
    ScriptRealTimeLimit = Scripts::Context::DEFAULT_REAL_TIME_LIMIT_MS;
}

// Does not start from reset. The keys outside the port switch are overwritten, with the default
// when absent, but the fields of the ports not chosen keep what they held. Fields are assigned in
// order, so a missing Model fails after RemoteServerAddr and the paths have already been replaced;
// a caller that must keep the old record on failure can parse into a separate one.
void Settings::parse(const std::wstring &text)
{
    Json::Value root;
    // The lookups by name below need an object, so valid JSON such as [1] is refused too. The
    // exception carries no text, as there is no key to name.
    if (!Utils::JsonUtils::parse(to_char(text, UTF8), root) || !root.isObject())
        throw Utils::Exception(LIBRVK_ERROR_INVALID_SETTINGS, std::wstring());
    try {
        RemoteServerAddr = Utils::StringUtils::trim(readAsString(root, L"RemoteServerAddr", L""), true, true, L" ");
        // This literal repeats the value in reset; change both together.
        RemoteServerConnectionTimeout = readAsInt(root, L"RemoteServerConnectionTimeout", 10000);
        LibraryPath = readAsString(root, L"LibraryPath", L"");
        ScriptsPath = readAsString(root, L"ScriptsPath", L"");
        DocumentsJournalPath = readAsString(root, L"DocumentsJournalPath", L"");
        UseDocumentsJournal = readAsBool(root, L"UseDocumentsJournal", false);
        // Required here although reset has a value for it: a text without Model, or with null, is
        // an error.
        Model = readAsInt(root, L"Model");
        AccessPassword = readAsString(root, L"AccessPassword", L"");
        UserPassword = readAsString(root, L"UserPassword", L"");
        AutoReconnect = readAsBool(root, L"AutoReconnect", true);
        InvertCashDrawerStatus = readAsBool(root, L"InvertCashDrawerStatus", false);
        ValidateMarksWithFnmOnly = readAsBool(root, L"ValidateMarksWithFnmOnly", false);
        AutoMeasurementUnit = readAsBool(root, L"AutoMeasurementUnit", false);
        SilentReboot = readAsInt(root, L"SilentReboot", 0);
        AutoTimeSync = readAsBool(root, L"AutoTimeSync", false);
        AutoTimeSyncTime = readAsInt(root, L"AutoTimeSyncTime", 15);
        MergeReceiptItems = readAsInt(root, L"MergeReceiptItems", 0);
        TimeZone = readAsInt(root, L"TimeZone", 2);
        RemoteTimeout = readAsInt(root, L"RemoteTimeout", 0);
        UseCommodityNameForAdvance = readAsBool(root, L"UseCommodityNameForAdvance", false);
        OfdAddress = Utils::StringUtils::trim(readAsString(root, L"OfdAddress", L""), true, true, L" ");
        MarkingServerAddress = Utils::StringUtils::trim(readAsString(root, L"MarkingServerAddress", L""), true, true, L" ");
        RemoteFilesPath = readAsString(root, L"RemoteFilesPath", L"");
        ScriptTimeLimit = readAsInt(root, L"ScriptTimeLimit", Scripts::Context::DEFAULT_TIME_LIMIT_MS);
        ScriptHeapLimit = readAsInt(root, L"ScriptHeapLimit", Scripts::Context::DEFAULT_HEAP_LIMIT_MIB);
        ScriptRealTimeLimit = readAsInt(root, L"ScriptRealTimeLimit", Scripts::Context::DEFAULT_REAL_TIME_LIMIT_MS);
        // Required, and read before the port's own keys because it decides which of them are
        // needed.
        Port = readAsInt(root, L"Port");
        // Only the chosen port's keys are looked at: with TCP/IP, a missing ComFile is no error
        // and a malformed BaudRate goes unnoticed. A value without a case reads no port keys at
        // all.
        switch (Port) {
        case LIBRVK_PORT_COM:
            ComFile = readAsString(root, L"ComFile");
            BaudRate = readAsInt(root, L"BaudRate", 115200);
            Bits = readAsInt(root, L"Bits", 8);
            Parity = readAsInt(root, L"Parity", 0);
            StopBits = readAsInt(root, L"StopBits", 0);
            break;
        case LIBRVK_PORT_USB:
            UsbDevicePath = readAsString(root, L"UsbDevicePath", L"");
            break;
        case LIBRVK_PORT_TCPIP:
            IPAddress = readAsString(root, L"IPAddress");
            IPPort = readAsInt(root, L"IPPort");
            break;
        case LIBRVK_PORT_BLUETOOTH:
            MACAddress = readAsString(root, L"MACAddress");
            AutoDisableBluetooth = readAsBool(root, L"AutoDisableBluetooth", false);
            AutoEnableBluetooth = readAsBool(root, L"AutoEnableBluetooth", true);
            break;
        default:
            break;
        }
        OfdChannel = readAsInt(root, L"OfdChannel", 2);
    } catch (const Json::Exception &) {
        // Only errors of the JSON library land here; those from settingFailure are of another type
        // and keep their own text with the key's name.
        throw Utils::Exception(LIBRVK_ERROR_INVALID_SETTINGS, L"Одна или несколько обязательных настроек не найдены");
    }
}

const std::vector<Settings::Key> &Settings::keys()
{
    using K = Settings::Key;
    // Each row sets the one member pointer that fits its kind and leaves the other two null. If
    // kind and pointer disagreed, serializeJson would go through a null member pointer. The list
    // is built on the first call and shared by later ones.
    static const std::vector<K> list = {
        {L"LibraryPath", K::Text, &Settings::LibraryPath, nullptr, nullptr},
        {L"ScriptsPath", K::Text, &Settings::ScriptsPath, nullptr, nullptr},
        {L"Model", K::Integer, nullptr, &Settings::Model, nullptr},
        {L"AccessPassword", K::Text, &Settings::AccessPassword, nullptr, nullptr},
        {L"UserPassword", K::Text, &Settings::UserPassword, nullptr, nullptr},
        {L"Port", K::Integer, nullptr, &Settings::Port, nullptr},
        {L"BaudRate", K::Integer, nullptr, &Settings::BaudRate, nullptr},
        {L"Bits", K::Integer, nullptr, &Settings::Bits, nullptr},
        {L"Parity", K::Integer, nullptr, &Settings::Parity, nullptr},
        {L"StopBits", K::Integer, nullptr, &Settings::StopBits, nullptr},
        {L"IPAddress", K::Text, &Settings::IPAddress, nullptr, nullptr},
        {L"IPPort", K::Integer, nullptr, &Settings::IPPort, nullptr},
        {L"MACAddress", K::Text, &Settings::MACAddress, nullptr, nullptr},
        {L"ComFile", K::Text, &Settings::ComFile, nullptr, nullptr},
        {L"UsbDevicePath", K::Text, &Settings::UsbDevicePath, nullptr, nullptr},
        {L"OfdChannel", K::Integer, nullptr, &Settings::OfdChannel, nullptr},
        {L"AutoEnableBluetooth", K::Flag, nullptr, nullptr, &Settings::AutoEnableBluetooth},
        {L"AutoDisableBluetooth", K::Flag, nullptr, nullptr, &Settings::AutoDisableBluetooth},
        {L"DocumentsJournalPath", K::Text, &Settings::DocumentsJournalPath, nullptr, nullptr},
        {L"UseDocumentsJournal", K::Flag, nullptr, nullptr, &Settings::UseDocumentsJournal},
        {L"AutoReconnect", K::Flag, nullptr, nullptr, &Settings::AutoReconnect},
        {L"InvertCashDrawerStatus", K::Flag, nullptr, nullptr, &Settings::InvertCashDrawerStatus},
        {L"RemoteServerAddr", K::Text, &Settings::RemoteServerAddr, nullptr, nullptr},
        {L"RemoteServerConnectionTimeout", K::Integer, nullptr, &Settings::RemoteServerConnectionTimeout, nullptr},
        {L"ValidateMarksWithFnmOnly", K::Flag, nullptr, nullptr, &Settings::ValidateMarksWithFnmOnly},
        {L"AutoMeasurementUnit", K::Flag, nullptr, nullptr, &Settings::AutoMeasurementUnit},
        {L"SilentReboot", K::Integer, nullptr, &Settings::SilentReboot, nullptr},
        {L"AutoTimeSync", K::Flag, nullptr, nullptr, &Settings::AutoTimeSync},
        {L"AutoTimeSyncTime", K::Integer, nullptr, &Settings::AutoTimeSyncTime, nullptr},
        {L"MergeReceiptItems", K::Integer, nullptr, &Settings::MergeReceiptItems, nullptr},
        {L"TimeZone", K::Integer, nullptr, &Settings::TimeZone, nullptr},
        {L"RemoteTimeout", K::Integer, nullptr, &Settings::RemoteTimeout, nullptr},
        {L"UseCommodityNameForAdvance", K::Flag, nullptr, nullptr, &Settings::UseCommodityNameForAdvance},
        {L"OfdAddress", K::Text, &Settings::OfdAddress, nullptr, nullptr},
        {L"MarkingServerAddress", K::Text, &Settings::MarkingServerAddress, nullptr, nullptr},
        {L"RemoteFilesPath", K::Text, &Settings::RemoteFilesPath, nullptr, nullptr},
        {L"ScriptTimeLimit", K::Integer, nullptr, &Settings::ScriptTimeLimit, nullptr},
        {L"ScriptHeapLimit", K::Integer, nullptr, &Settings::ScriptHeapLimit, nullptr},
        {L"ScriptRealTimeLimit", K::Integer, nullptr, &Settings::ScriptRealTimeLimit, nullptr},
    };
    return list;
}

// The comparison is exact, case included. The method masked has its own list of the same two
// names, so a new password key must be added in both places.
bool Settings::isPasswordKey(const std::wstring &name)
{
    return name == L"AccessPassword" || name == L"UserPassword";
}

// Writes every field, including those of ports not in use, which parse will pass over, and the
// passwords as they are; text meant for a log has to go through masked. JSON objects keep their
// members sorted by name, so the order of rows in keys() does not show in the result.
Json::Value Settings::serializeJson() const
{
    Json::Value root(Json::objectValue);
    for (const Key &key : keys()) {
        const std::string name = to_char(key.name, UTF8);
        switch (key.kind) {
        case Key::Text: root[name] = to_char(this->*key.text, UTF8); break;
        case Key::Integer: root[name] = this->*key.integer; break;
        case Key::Flag: root[name] = this->*key.flag; break;
        }
    }
    return root;
}

std::wstring Settings::serialize() const
{
    return Utils::JsonUtils::jsonToStringStyled(serializeJson());
}

// Works on the text and not on a record, so it also serves settings that parse would refuse, such
// as an object without Model.
std::wstring Settings::masked(const std::wstring &text)
{
    Json::Value root;
    // Text that is not a JSON object cannot be masked key by key. It is returned unchanged if
    // "Password" does not occur in it; otherwise a fixed note replaces all of it, since a cut-off
    // text may still hold the value.
    if (!Utils::JsonUtils::parse(to_char(text, UTF8), root) || !root.isObject())
        return text.find(L"Password") == std::wstring::npos ? text : std::wstring(L"<настройки с паролями не показаны>");
    // A password is replaced whatever its value, empty or null included, and an absent key is not
    // added.
    for (const char *name : {"AccessPassword", "UserPassword"})
        if (root.isMember(name))
            root[name] = to_char(passwordMask, UTF8);
    // The text is written anew from the parsed tree, so spacing and key order may differ from what
    // was given.
    return Utils::JsonUtils::jsonToStringFast(root);
}

}
