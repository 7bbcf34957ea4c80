// Device settings by number, the registration parameters of the fiscal storage with their
// cache, the format version, the debug-firmware check and whether positions may be merged on
// the printed receipt.
#include "protocol50/orbek50_fiscal_printer.h"

#include <cstdlib>
#include <json/value.h>
#include <memory>

#include "fiscal_printer/fiscal_printer_handle.h"
#include "fiscal_printer/script_context.h"
#include "librvk10_constants.h"
#include "protocol50/orbek50_cliche_markup.h"
#include "protocol50/orbek50_fields.h"
#include "transports/base64.h"
#include "utils/array_property.h"
#include "utils/bool_property.h"
#include "utils/double_property.h"
#include "utils/encodings.h"
#include "utils/integer_property.h"
#include "utils/json_property.h"
#include "utils/logger.h"
#include "utils/secret_settings.h"
#include "utils/string_property.h"
#include "utils/tlv.h"

namespace Rvk10::FiscalPrinter::Orbek {

namespace {

// Builds the exception and leaves the throwing to the caller, so that "throw" stays visible where
// the flow ends.
Utils::Exception unsupportedSetting()
{
    return Utils::Exception(LIBRVK_ERROR_NOT_SUPPORTED, std::wstring());
}

// Strips blanks, tabs and line ends from both sides and keeps those inside: " 12 3\r\n" gives "12
// 3". Text made of blanks alone gives an empty string.
std::wstring trimmedText(const std::wstring &text)
{
    const std::size_t first = text.find_first_not_of(L" \t\r\n");
    if (first == std::wstring::npos)
        return std::wstring();
    const std::size_t last = text.find_last_not_of(L" \t\r\n");
    return text.substr(first, last - first + 1);
}

// The whole-text rule: leading blanks skipped, the rest exactly one number, else 0.
long long wholeNumber(const std::wstring &text)
{
    const std::size_t first = text.find_first_not_of(L' ');
    if (first == std::wstring::npos)
        return 0;
    const wchar_t *begin = text.c_str() + first;
    wchar_t *end = nullptr;
    const long long value = std::wcstoll(begin, &end, 10);
    // The number has to reach the end of the text: "12" gives 12, but "12a" and "12 " give 0. A
    // caller cannot tell such a 0 from a real one.
    return (end == begin || *end != L'\0') ? 0 : value;
}

// Firmware version "a.b.c" as a × 10000 + b × 100 + c; a missing or unreadable part counts 0.
int versionNumber(const std::wstring &text)
{
    int parts[3] = {0, 0, 0};
    std::size_t start = 0;
    // Stops after three parts, so a fourth is ignored, or earlier when the text has no more dots.
    for (int i = 0; i < 3 && start <= text.size(); ++i) {
        const std::size_t dot = text.find(L'.', start);
        const std::wstring part = text.substr(start, dot == std::wstring::npos ? std::wstring::npos : dot - start);
        parts[i] = static_cast<int>(wholeNumber(part));
        if (dot == std::wstring::npos)
            break;
        start = dot + 1;
    }
    // "5.12.0" gives 51200 and "5.11.99" gives 51199. Comparing these numbers matches the order of
    // versions as long as the second and third parts stay below 100.
    return parts[0] * 10000 + parts[1] * 100 + parts[2];
}

}

// Takes bits first to last, both included, and moves them down to bit 0. For 0xB4 with bits 4 to
// 6: the shift leaves 0xB, the mask 7 leaves 3. An impossible range gives 0.
unsigned Orbek50FiscalPrinter::fromBitsValue(unsigned value, int first, int last)
{
    if (last < first || first < 0 || first > 31)
        return 0;
    const int width = last - first + 1;
    // Shifting a 32-bit value by 32 is undefined in C++, so the full width gets its mask directly.
    const unsigned mask = width >= 32 ? 0xFFFFFFFFu : ((1u << width) - 1u);
    return (value >> first) & mask;
}

// Tells whether setting 380 may be read on this device. Models 62 and 63 are judged by their
// component version, model 61 by its platform code, and other models are accepted.
bool Orbek50FiscalPrinter::setting380Readable(int model, const std::wstring &componentVersion, int platformCode)
{
    if (model == 62 || model == 63) {
        if (componentVersion.empty())
            return false;
        const std::size_t dot = componentVersion.find(L'.');
        // Only a version of exactly two parts is compared. One with no dot or with several skips
        // the comparison and is accepted.
        if (dot != std::wstring::npos && componentVersion.find(L'.', dot + 1) == std::wstring::npos) {
            const std::wstring major = componentVersion.substr(0, dot);
            const std::wstring minor = componentVersion.substr(dot + 1);
            wchar_t *end = nullptr;
            // Both parts must be whole numbers: a version such as "7.x" is refused instead of
            // being read as 7.0.
            const long a = std::wcstol(major.c_str(), &end, 10);
            if (major.empty() || *end != L'\0')
                return false;
            const long b = std::wcstol(minor.c_str(), &end, 10);
            if (minor.empty() || *end != L'\0')
                return false;
            // The lowest accepted version is 7.3: 7 × 1000 + 3 = 7003, while 7.2 gives 7002 and is
            // refused.
            return a * 1000 + b >= 7003;
        }
        return true;
    }
    if (model == 61)
        return platformCode == 49;
    return true;
}

// Turns the text read by settingText into a typed property. The descriptor's value type picks the
// conversion, then its value table may replace the result. The property is allocated here and
// passes to the caller.
Utils::Property *Orbek50FiscalPrinter::settingValue(const Orbek50SettingDescriptor &descriptor, const std::wstring &text)
{
    long long integer = 0;
    bool isInteger = false;
    std::wstring result;
    switch (descriptor.valueType) {
    case 1:
        integer = wholeNumber(text);
        isInteger = true;
        break;
    case 3:
        // Several settings can share one device number; the descriptor says which bits belong to
        // this one.
        integer = fromBitsValue(static_cast<unsigned>(wholeNumber(text)), descriptor.bitFirst, descriptor.bitLast);
        isInteger = true;
        break;
    case 5:
    case 10:
    case 18:
        result = trimmedText(text);
        break;
    case 15:
        // Kept exactly as the device gave it, blanks included, unlike the trimmed types above.
        result = text;
        break;
    case 22: {
        const unsigned long long value = static_cast<unsigned long long>(wholeNumber(text));
        // Swaps the lowest and the third byte and leaves the second and anything above 24 bits in
        // place: 0x112233 becomes 0x332211.
        integer = static_cast<long long>((value & ~0xFFFFFFull) | ((value & 0xFF) << 16) | (value & 0xFF00) |
                                         ((value >> 16) & 0xFF));
        isInteger = true;
        break;
    }
    case 23:
        // Puts a colon after the first two characters: "0830" becomes "08:30". Text shorter than
        // two characters is returned as it is.
        result = text.size() >= 2 ? text.substr(0, 2) + L":" + text.substr(2) : text;
        break;
    default:
        throw unsupportedSetting();
    }
    if (!descriptor.values.empty()) {
        // The table is keyed by number, so a text result is parsed first, and unreadable text is
        // looked up as 0. A device value that is not in the table falls through and is returned
        // unconverted.
        const long long deviceValue = isInteger ? integer : wholeNumber(result);
        for (const Orbek50SettingDescriptor::Value &value : descriptor.values)
            if (value.device == deviceValue)
                return new Utils::IntegerProperty(LIBRVK_PARAM_SETTING_VALUE, static_cast<std::uint32_t>(value.driver));
    }
    if (!isInteger)
        return new Utils::StringProperty(LIBRVK_PARAM_SETTING_VALUE, result);
    // The integer property holds an unsigned 32-bit number, in which -5 would turn into
    // 4294967291. A floating-point property keeps the sign.
    if (integer < 0)
        return new Utils::DoubleProperty(LIBRVK_PARAM_SETTING_VALUE, static_cast<double>(integer));
    return new Utils::IntegerProperty(LIBRVK_PARAM_SETTING_VALUE, static_cast<std::uint32_t>(integer));
}

// Fetches the raw text of a setting. The first part of the descriptor's address names the source,
// and the meaning of the other parts depends on it.
std::wstring Orbek50FiscalPrinter::settingText(const Orbek50SettingDescriptor &descriptor)
{
    const std::vector<std::string> parts = descriptor.addressParts();
    const std::string &source = parts[0];
    if (source == "0" || source == "minipos") {
        // A device address needs five parts: the source, the command group, the command, one part
        // not used here, and the index of the answer field.
        if (parts.size() < 5)
            throw unsupportedSetting();
        // Group and command are stored as decimal character codes, so "67" stands for the letter
        // C.
        const char group = static_cast<char>(std::atoi(parts[1].c_str()));
        const char command = static_cast<char>(std::atoi(parts[2].c_str()));
        const std::size_t index = static_cast<std::size_t>(std::atoi(parts[4].c_str()));
        // A secret setting's value (with the group's other values) never reaches the log.
        const bool secret = Utils::SecretSettings::isSecret(descriptor.number);
        const Fields answer = source == "0" ? querySystem(group, command, {}, 0, -1, 0, secret)
                                            : queryMiniPos(group, command, {}, 0, -1, 0, secret);
        // An answer too short to hold the field means that this device does not have the setting.
        if (index >= answer.size())
            throw unsupportedSetting();
        // Type 18 is the one value type read as UTF-8; text of the others from these two sources
        // is decoded from CP866.
        return Utils::Encodings::to_wchar(Orbek50Fields::string(answer[index]),
                                          descriptor.valueType == 18 ? Utils::Encodings::UTF8 : Utils::Encodings::CP866);
    }
    if (source == "user")
        return parts.size() > 1 ? doReadUserStringWithScript(static_cast<unsigned short>(std::atoi(parts[1].c_str())))
                                : std::wstring();
    if (source == "file")
        return jsonSettingText(descriptor.jsonNumber);
    if (source == "cliche") {
        const int line = parts.size() > 1 ? std::atoi(parts[1].c_str()) : 0;
        const std::vector<std::wstring> lines = loadCliche(nullptr);
        // Lines are numbered from 1 in the address and from 0 in the vector. A missing, zero or
        // too large number gives empty text, not an error.
        return line >= 1 && static_cast<std::size_t>(line) <= lines.size() ? lines[line - 1] : std::wstring();
    }
    // An unknown source also gives empty text, which settingValue turns into 0 for a plain number.
    return std::wstring();
}

// Maps the JSON type returned by the settings script to a driver property, allocated here for the
// caller. Whole numbers that do not fit 32 unsigned bits become floating-point values.
Utils::Property *Orbek50FiscalPrinter::scriptSettingValue(const Json::Value &value)
{
    switch (value.type()) {
    case Json::intValue:
        // A negative number is answered as a floating-point value holding it.
        if (value.asLargestInt() < 0 || value.asLargestInt() > 0xFFFFFFFFll)
            return new Utils::DoubleProperty(LIBRVK_PARAM_SETTING_VALUE, static_cast<double>(value.asLargestInt()));
        return new Utils::IntegerProperty(LIBRVK_PARAM_SETTING_VALUE, static_cast<std::uint32_t>(value.asLargestInt()));
    case Json::uintValue:
        // 4294967295 still fits an integer property; 4294967296 is returned as a floating-point
        // value.
        if (value.asLargestUInt() > 0xFFFFFFFFull)
            return new Utils::DoubleProperty(LIBRVK_PARAM_SETTING_VALUE, static_cast<double>(value.asLargestUInt()));
        return new Utils::IntegerProperty(LIBRVK_PARAM_SETTING_VALUE, static_cast<std::uint32_t>(value.asLargestUInt()));
    case Json::realValue:
        return new Utils::DoubleProperty(LIBRVK_PARAM_SETTING_VALUE, value.asDouble());
    case Json::stringValue:
        return new Utils::StringProperty(LIBRVK_PARAM_SETTING_VALUE,
                                         Utils::Encodings::to_wchar(value.asString(), Utils::Encodings::UTF8));
    case Json::booleanValue:
        return new Utils::BoolProperty(LIBRVK_PARAM_SETTING_VALUE, value.asBool());
    case Json::arrayValue:
        return new Utils::JsonProperty(LIBRVK_PARAM_SETTING_VALUE, value);
    case Json::objectValue:
        // JSON has no binary type, so bytes arrive as an object marked "buffer" with base64 text
        // in "__array". If that member is missing or is not a string, the result is an empty
        // array. Unmarked objects are passed on as JSON.
        if (value["__type"].isString() && value["__type"].asString() == "buffer") {
            const std::string text = value["__array"].isString() ? value["__array"].asString() : std::string();
            return new Utils::ArrayProperty(LIBRVK_PARAM_SETTING_VALUE, Utils::CmdBuf(Utils::base64_decode(text)));
        }
        return new Utils::JsonProperty(LIBRVK_PARAM_SETTING_VALUE, value);
    case Json::nullValue:
        // Null is the script's way of saying that it has no such setting, so it ends like a
        // setting without a script.
        throw unsupportedSetting();
    }
    throw Utils::Exception(LIBRVK_ERROR_DRIVER_SCRIPT_ERROR, L"Неизвестный тип настройки");
}

Utils::Property *Orbek50FiscalPrinter::readSettingWithScript(unsigned number)
{
    // The settings script runs in a context of the handle that cannot reach device settings
    // again; a device without a handle has no scripts.
    FiscalPrinterHandle *owner = handle();
    const ScriptContextPtr context = owner ? owner->scriptContext(Scripts::Context::NoDeviceSettings) : ScriptContextPtr();
    if (!context)
        throw unsupportedSetting();
    Json::Value value;
    try {
        value = context->readSetting(number);
    } catch (const Utils::Exception &error) {
        // No settings script: the setting is not supported.
        if (error.code() == LIBRVK_ERROR_INVALID_SCRIPT_NAME)
            throw unsupportedSetting();
        // Other script errors keep their own code, so a broken script is not mistaken for an
        // unsupported setting.
        throw;
    }
    return scriptSettingValue(value);
}

// Counterpart of readSettingWithScript: the property's type decides which JSON value the script
// receives. It needs a context under the same conditions and reports a missing script in the same
// way.
void Orbek50FiscalPrinter::writeSettingWithScript(unsigned number, const Utils::Property &value)
{
    FiscalPrinterHandle *owner = handle();
    const ScriptContextPtr context = owner ? owner->scriptContext(Scripts::Context::NoDeviceSettings) : ScriptContextPtr();
    if (!context)
        throw unsupportedSetting();
    try {
        switch (value.type()) {
        case Utils::Property::Integer:
            context->writeSetting(number, Json::Value(static_cast<Json::UInt>(value.asInteger())));
            break;
        case Utils::Property::Double:
            context->writeSetting(number, Json::Value(value.asDouble()));
            break;
        case Utils::Property::Bool:
            context->writeSetting(number, Json::Value(value.asBool()));
            break;
        case Utils::Property::String:
            context->writeSetting(number, Json::Value(Utils::Encodings::to_char(value.asString(), Utils::Encodings::UTF8)));
            break;
        case Utils::Property::ByteArray: {
            // Bytes are handed over as an array of numbers: the bytes 01 FF become [1, 255].
            Json::Value bytes(Json::arrayValue);
            const Utils::CmdBuf data = value.asArray();
            for (std::size_t i = 0; i < data.size(); ++i)
                bytes.append(static_cast<Json::UInt>(data[i]));
            context->writeSetting(number, bytes);
            break;
        }
        case Utils::Property::DateTime:
            // JSON has no date type, so a time goes through a call of its own and the script side
            // can tell it from a number.
            context->writeSettingDateTime(number, static_cast<long>(value.asTime_t()));
            break;
        default:
            // Thrown inside the try block, but it carries a different code from the one tested
            // below and so leaves unchanged.
            throw Utils::Exception(LIBRVK_ERROR_INVALID_PARAM, L"Необрабатываемый тип параметра");
        }
    } catch (const Utils::Exception &error) {
        // No settings script: the setting is not supported.
        if (error.code() == LIBRVK_ERROR_INVALID_SCRIPT_NAME)
            throw unsupportedSetting();
        throw;
    }
}

// Reads one setting and appends it to the output. Settings in the model's table go through
// settingText and then settingValue; the others go to the script. If a step throws, nothing has
// been appended.
void Orbek50FiscalPrinter::doReadSettingHigh(unsigned number, Utils::Properties &output)
{
    const auto found = settingDescriptions.find(number);
    // Settings outside the model's table are read by the driver's settings script.
    if (found == settingDescriptions.end()) {
        output.push_back(readSettingWithScript(number));
        return;
    }
    // The check applies to the table's entry for 380 and comes before the device is asked for the
    // value.
    if (number == 380 && !setting380Readable(getDeviceModel(), m_componentVersion, m_firmwareVersionCode))
        throw unsupportedSetting();
    output.push_back(settingValue(found->second, settingText(found->second)));
}

void Orbek50FiscalPrinter::readDeviceSetting(const Utils::Properties &input, Utils::Properties &output,
                                             const Utils::Properties &)
{
    doReadSettingHigh(requiredInput(input, LIBRVK_PARAM_SETTING_ID).asInteger(), output);
}

// Returns the value of a registration tag, from the cache if it was read before. Otherwise the
// device is asked in one of three ways: a direct query for two of the tags, a fiscal storage
// command for the rest, and the registration totals as a fallback for some of those.
Utils::CmdBuf Orbek50FiscalPrinter::getRegistrationParam(int tag)
{
    {
        // The value is copied into the result while the lock is held, so another thread may clear
        // or change the cache afterwards.
        std::lock_guard<std::mutex> guard(m_registrationDataMutex);
        const auto cached = registrationParams.find(tag);
        if (cached != registrationParams.end())
            return cached->second;
    }
    // Read without the lock (the register is asked), kept under it.
    std::map<int, Utils::CmdBuf> read;
    // One answer carries both tags, so asking for either also caches the other if it is there.
    if (tag == 1037 || tag == 1018) {
        const Fields answer = queryFiscal('3', '1');
        if (!answer.empty())
            read[1037] = answer[0];
        if (answer.size() > 1)
            read[1018] = answer[1];
    } else {
        const unsigned registration = Orbek50Fields::unsignedAt(queryFiscal('3', '2'), 0);
        Utils::CmdBuf request;
        // The request is the registration number in one byte, then the tag with its low byte
        // first: registration 1 and tag 1209 (0x04B9) give 01 B9 04.
        request.push_back(static_cast<unsigned char>(registration & 0xFF));
        request.push_back(static_cast<unsigned char>(tag & 0xFF));
        request.push_back(static_cast<unsigned char>((tag >> 8) & 0xFF));
        try {
            const std::vector<Utils::TLV> records = Utils::TLV::decode(runFNCommand(0x44, request, -1));
            if (!records.empty()) {
                const Utils::CmdBuf &value = records.front().value();
                // This tag is stored already converted: the first byte is written out as a number,
                // translated to the driver's version code and kept as one byte. Readers of the
                // cache therefore get the driver's code, not the device's.
                if (tag == 1209) {
                    const std::wstring text = value.empty() ? std::wstring() : std::to_wstring(value[0]);
                    const unsigned char code = static_cast<unsigned char>(ecrFfdVersionToDriver(text));
                    read[tag] = Utils::CmdBuf(&code, 1);
                } else {
                    read[tag] = value;
                }
            }
        } catch (const Utils::Exception &error) {
            // These six tags can also be found in the registration totals. The fallback runs only
            // when the storage says it has no such data; another error, or another tag, is passed
            // on.
            const bool totalsKnowIt = tag == 1001 || tag == 1002 || tag == 1056 || tag == 1062 || tag == 1109 ||
                                      tag == 1110;
            if (error.code() != LIBRVK_ERROR_FN_NO_MORE_DATA || !totalsKnowIt)
                throw;
            const Utils::CmdBuf totals =
                runFNCommand(0x43, Utils::CmdBuf(std::vector<unsigned char>{static_cast<unsigned char>(registration)}),
                             20000);
            if (tag == 1062) {
                // The size is checked first: byte 37 exists only when the totals hold at least 38
                // bytes.
                if (totals.size() > 37)
                    read[tag] = Utils::CmdBuf(totals.constData() + 37, 1);
            } else if (totals.size() > 38) {
                // The other five tags are single bits of byte 38, each returned as a byte 0 or 1.
                // If that byte is 0x0A, bits 1 and 3 are set, so 1002 and 1109 give 1 while 1001,
                // 1056 and 1110 give 0.
                const int bit = tag == 1001 ? 0 : tag == 1002 ? 1 : tag == 1056 ? 2 : tag == 1109 ? 3 : 4;
                const unsigned char flag = (totals[38] >> bit) & 1;
                read[tag] = Utils::CmdBuf(&flag, 1);
            }
        }
    }
    const auto found = read.find(tag);
    // An empty value is a valid result and gets cached; only a tag with no value at all ends here.
    // Nothing is cached then, so the next call asks the device again.
    if (found == read.end())
        throw Utils::Exception(LIBRVK_PARAM_ERROR_TAG_NUMBER, std::wstring());
    // Two threads may both have missed the cache and asked the device. The later one simply
    // overwrites the entry.
    std::lock_guard<std::mutex> guard(m_registrationDataMutex);
    for (const auto &entry : read)
        registrationParams[entry.first] = entry.second;
    // Taken from the local map, so the result does not depend on what happens to the shared cache.
    return found->second;
}

unsigned Orbek50FiscalPrinter::ffdVersion()
{
    // Zero marks the version as not read yet. If the conversion itself yields 0, the next call
    // queries the device again.
    if (ffdVersionCache == 0) {
        const Fields answer = queryFiscal('3', '4');
        // The version is in the third field of a longer answer; an answer of one or two fields has
        // it in the first.
        const std::size_t index = answer.size() > 2 ? 2 : 0;
        const std::wstring text =
            index < answer.size()
                ? Utils::Encodings::to_wchar(Orbek50Fields::string(answer[index]), Utils::Encodings::UTF8)
                : std::wstring();
        ffdVersionCache = static_cast<unsigned>(ecrFfdVersionToDriver(text));
    }
    return ffdVersionCache;
}

// Answers false both when the device says no and when the query fails, so callers treat a device
// that does not know this query as ordinary firmware.
bool Orbek50FiscalPrinter::isDebugFirmware()
{
    try {
        const Fields answer = queryFiscal('2', '4', {Orbek50Fields::text("1")});
        return answer.size() > 1 && Orbek50Fields::string(answer[1]) == "1";
    } catch (const Utils::Exception &) {
        return false;
    }
}

// Checks the format version, then the autonomous mode, then the firmware. The first refusal ends
// the check, so one call adds at most one reason.
bool Orbek50FiscalPrinter::validateMergePositionsSupport(std::wstring &reasons, bool)
{
    // Adds the reason on a new line after any text already there and returns false, so a check can
    // refuse and leave in one statement.
    const auto refuse = [&](const wchar_t *reason) {
        if (!reasons.empty())
            reasons += L"\n";
        reasons += reason;
        return false;
    };
    try {
        if (ffdVersion() < LIBRVK_FFD_1_2)
            return refuse(L"Функционал объединения позиций не доступен для текущей версии ФФД! Доступно, начиная с "
                          L"версии ФФД 1.2.");
        // A non-zero first byte means autonomous mode. If the device has no value for the tag, the
        // call throws and the handler below answers false.
        const Utils::CmdBuf autonomous = getRegistrationParam(1002);
        if (!autonomous.empty() && autonomous[0] != 0)
            return refuse(L"Функционал объединения позиций в ПФ чека не доступен для автономного режима!");
        const Fields versions = queryFiscal('2', '2');
        const std::wstring version =
            versions.size() > 4
                ? Utils::Encodings::to_wchar(Orbek50Fields::string(versions[4]), Utils::Encodings::UTF8)
                : std::wstring();
        const int code = versionNumber(version);
        // 51199 stands for 5.11.99, so merging is accepted from 5.12.0 on. A version that reads as
        // 0 is let through, and older firmware passes if it is a debug build. The debug query is
        // sent only for such older versions.
        if (code != 0 && code <= 51199 && !isDebugFirmware())
            return refuse(L"Функционал объединения позиций в ПФ чека не поддерживается текущей версией прошивки ККТ!");
        return true;
    } catch (const Utils::Exception &) {
        // A failed query counts as no support, but adds no reason to the text.
        return false;
    }
}

// Turns the merging option off when the device cannot support it, with a warning in place of an
// error, so work goes on without merging.
void Orbek50FiscalPrinter::checkMergePositionsSupport()
{
    // With the option off the device is not queried at all.
    if (settings().MergeReceiptItems == 0)
        return;
    std::wstring reasons;
    if (validateMergePositionsSupport(reasons, false))
        return;
    // After a failed query the reasons are empty, and the warning then consists of this sentence
    // alone.
    reasons += L" Опция (LIBRVK_SETTING_MERGE_RECEIPT_ITEMS) будет отключена.";
    Logger::instance()->warn(FiscalPrinter::TAG, L"%ls", reasons.c_str());
    mutableSettings().MergeReceiptItems = 0;
}

}
