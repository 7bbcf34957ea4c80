// Device settings written by number (into a settings group of the system or mini-POS channel, a
// device-script data cell or the driver's own JSON settings), made permanent, and reset to the
// device's defaults.
#include "protocol50/orbek50_fiscal_printer.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>

#include <json/value.h>

#include "librvk10_constants.h"
#include "protocol50/orbek50_fields.h"
#include "utils/encodings.h"
#include "utils/logger.h"
#include "utils/secret_settings.h"
#include "utils/os_utils.h"
#include "utils/property.h"
#include "transports/abstract_port.h"
#include "transports/orbek50_low_transport.h"
#include "transports/serial_port.h"
#include "utils/time_utils.h"
#include "utils/tlv.h"

namespace Rvk10::FiscalPrinter::Orbek {

namespace SettingsWrite {

// Settings whose writing the driver follows up.
constexpr unsigned PORT_SPEED = 236;
constexpr unsigned OFD_CHANNEL_MODE = 276;
// The OfdChannel setting's "through the host" and the register's "network over the driver".
constexpr int OFD_CHANNEL_OVER_DRIVER = LIBRVK_OFD_CHANNEL_PROTO;
constexpr long long ETHERNET_OVER_DRIVER = 5;

namespace {

Utils::Exception notSupported()
{
    return Utils::Exception(LIBRVK_ERROR_NOT_SUPPORTED, std::wstring());
}

long long decimal(const std::string &text)
{
    return std::strtoll(text.c_str(), nullptr, 10);
}

Utils::CmdBuf bytesOf(const std::string &text)
{
    return Utils::CmdBuf(text.data(), text.size());
}

// A text value: its bytes, one 00h byte for an empty text where the device wants one.
Utils::CmdBuf textValue(const std::wstring &text, Utils::Encodings::Encoding encoding, bool zeroWhenEmpty)
{
    if (text.empty() && zeroWhenEmpty)
        return Utils::CmdBuf(std::vector<unsigned char>{0x00});
    return bytesOf(Utils::Encodings::to_char(text, encoding));
}

// The value as the device field holds it (type codes of the settings table).
Utils::CmdBuf encodeValue(const Orbek50SettingDescriptor &descriptor, const Utils::Property &value,
                          long long current)
{
    long long number = value.type() == Utils::Property::String ? decimal(Utils::Encodings::to_char(
                                                                     value.asString(), Utils::Encodings::UTF8))
                                                               : static_cast<long long>(value.asInteger());
    for (const Orbek50SettingDescriptor::Value &entry : descriptor.values)
        if (entry.driver == number) {
            number = entry.device;
            break;
        }
    switch (descriptor.valueType) {
    case 1:
        return bytesOf(std::to_string(number));
    case 3: {
        const int first = descriptor.bitFirst;
        const int last = descriptor.bitLast;
        const bool fits = last >= first && first >= 0 && last < 32
                              ? number >= 0 && static_cast<unsigned long long>(number) <= ((1ull << (last - first + 1)) - 1)
                              : number == 0;
        if (!fits)
            throw Utils::Exception(LIBRVK_ERROR_INVALID_SETTING_VALUE, std::wstring());
        if (last < first)
            return bytesOf(std::to_string(current));
        const unsigned long long mask = ((1ull << (last - first + 1)) - 1) << first;
        const unsigned long long merged =
            (static_cast<unsigned long long>(current) & ~mask) | (static_cast<unsigned long long>(number) << first);
        return bytesOf(std::to_string(merged & 0xFFFFFFFFull));
    }
    case 5:
    case 10:
        return textValue(value.asString(), Utils::Encodings::CP866, true);
    case 15:
        return textValue(value.asString(), Utils::Encodings::UTF8, false);
    case 18:
        return textValue(value.asString(), Utils::Encodings::UTF8, true);
    case 22: {
        const unsigned long long v = static_cast<unsigned long long>(number);
        return bytesOf(std::to_string(((v & 0xFF) << 16) | (v & 0xFF00) | ((v >> 16) & 0xFF)));
    }
    case 23: {
        std::wstring time;
        for (wchar_t c : value.asString())
            if (c != L':')
                time += c;
        if (time.size() < 4)
            time.insert(0, 4 - time.size(), L'0');
        return textValue(time, Utils::Encodings::UTF8, false);
    }
    default:
        throw notSupported();
    }
}

}
}

void Orbek50FiscalPrinter::doWriteUserDataWithScript(unsigned short code, const Utils::CmdBuf &value)
{
    doRunUserScript("1001", Utils::TLV(code, value).encode(), -1);
}

void Orbek50FiscalPrinter::doWriteSettingValue(unsigned number, const Utils::Property &value, bool ignoreErrors)
{
    using namespace SettingsWrite;
    try {
        const auto found = settingDescriptions.find(number);
        // Settings outside the model's table belong to the driver's settings script.
        if (found == settingDescriptions.end()) {
            writeSettingWithScript(number, value);
            return;
        }
        const Orbek50SettingDescriptor &descriptor = found->second;
        if (number == 380 && !setting380Readable(getDeviceModel(), m_componentVersion, m_firmwareVersionCode))
            throw notSupported();
        const std::vector<std::string> parts = descriptor.addressParts();
        const std::string &source = parts[0];
        const bool group = source == "0" || source == "minipos";
        if (group && parts.size() < 5)
            throw notSupported();
        if ((source == "user" || source == "cliche") && parts.size() < 2)
            throw notSupported();

        Fields fields;
        long long current = 0;
        // A secret setting's value (with the group's other values) never reaches the log.
        const bool secret = Utils::SecretSettings::isSecret(number);
        const auto channelQuery = [&](char command, const Fields &arguments) {
            const char settingsGroup = static_cast<char>(std::atoi(parts[1].c_str()));
            return source == "0" ? querySystem(settingsGroup, command, arguments, 0, -1, 0, secret)
                                 : queryMiniPos(settingsGroup, command, arguments, 0, -1, 0, secret);
        };
        const std::size_t index = group ? static_cast<std::size_t>(std::atoi(parts[4].c_str())) : 0;
        if (group) {
            fields = channelQuery(static_cast<char>(std::atoi(parts[2].c_str())), {});
            if (index >= fields.size())
                throw notSupported();
            current = decimal(Orbek50Fields::string(fields[index]));
        } else if (source == "user") {
            current = decimal(Utils::Encodings::to_char(
                doReadUserStringWithScript(static_cast<unsigned short>(std::atoi(parts[1].c_str()))),
                Utils::Encodings::UTF8));
        }
        const Utils::CmdBuf encoded = encodeValue(descriptor, value, current);

        if (group) {
            fields[index] = encoded;
            if (number == 349 && fields.size() > 1)
                fields.erase(fields.begin() + 1);
            channelQuery(static_cast<char>(std::atoi(parts[3].c_str())), fields);
            if (source == "0")
                settingWritten(number, value);
        } else if (source == "user") {
            doWriteUserDataWithScript(static_cast<unsigned short>(std::atoi(parts[1].c_str())), encoded);
        } else if (source == "file") {
            if (descriptor.valueType == 5 || descriptor.valueType == 10)
                writeJsonSetting(descriptor.jsonNumber,
                                 Utils::Encodings::to_char(encoded.asString(Utils::Encodings::CP866),
                                                           Utils::Encodings::UTF8));
            else
                writeJsonSetting(descriptor.jsonNumber, Json::Value(static_cast<Json::Int64>(
                                                            decimal(Orbek50Fields::string(encoded)))));
        } else if (source == "cliche") {
            const int line = std::atoi(parts[1].c_str());
            if (line < 1 || line > 10)
                throw notSupported();
            clicheLines[line - 1] = encoded.asString(Utils::Encodings::UTF8);
        }
    } catch (const Utils::Exception &) {
        if (!ignoreErrors)
            throw;
    }
}

void Orbek50FiscalPrinter::settingWritten(unsigned number, const Utils::Property &value)
{
    switch (number) {
    case 355:
    case 356:
    case 1000:
    case 1001:
        // The marking server's address, port and the validation mode.
        chooseMarkingEngine();
        break;
    case SettingsWrite::PORT_SPEED: {
        Ports::AbstractPort *port = m_low->port();
        const int rate = static_cast<int>(value.asInteger());
        if (port && port->type() == LIBRVK_PORT_COM) {
            m_low->close();
            if (auto *serial = dynamic_cast<Ports::SerialPort *>(port))
                serial->setBaudRate(rate);
            m_low->open();
            mutableSettings().BaudRate = rate;
        }
        Utils::TimeUtils::msleep(m_timings.baudChangePauseMs);
        try {
            doGetStatusBytes();
        } catch (const Utils::Exception &) {
        }
        break;
    }
    case SettingsWrite::OFD_CHANNEL_MODE:
        if (settings().OfdChannel == SettingsWrite::OFD_CHANNEL_OVER_DRIVER)
            enableEthernetOverDriver(value.asInteger() == SettingsWrite::ETHERNET_OVER_DRIVER);
        break;
    default:
        break;
    }
}

void Orbek50FiscalPrinter::writeDeviceSetting(const Utils::Properties &input, Utils::Properties &,
                                              const Utils::Properties &)
{
    forgetRegistrationData();
    const unsigned number = requiredInput(input, LIBRVK_PARAM_SETTING_ID).asInteger();
    doWriteSettingValue(number, requiredInput(input, LIBRVK_PARAM_SETTING_VALUE), false);
}

void Orbek50FiscalPrinter::commitSettings(const Utils::Properties &, Utils::Properties &, const Utils::Properties &)
{
    forgetRegistrationData();
    saveJsonSettings();
    saveCliche();
    querySystem('(', static_cast<char>(0x80));
    querySystem(')', static_cast<char>(0x80));
    try {
        querySystem('0', static_cast<char>(0x80));
    } catch (const Utils::Exception &error) {
        if (error.code() != LIBRVK_ERROR_NOT_SUPPORTED)
            throw;
    }
    queryFiscal('Q', 'D');
    if (m_identifiedModel == 84 || m_identifiedModel == 82)
        queryMiniPos('(', static_cast<char>(0x80));
}

void Orbek50FiscalPrinter::resetSettings(const Utils::Properties &, Utils::Properties &, const Utils::Properties &)
{
    forgetRegistrationData();
    queryFiscal('r', static_cast<char>(0x80), {}, 0, 60000);
    resetJsonSettings();
    // The pictures the driver keeps for the device are dropped with its settings.
    const std::wstring serial = doGetSerial();
    if (!isSerialFileName(serial))
        return;
    std::error_code error;
    for (const filesystem::path &picture :
         Utils::OSUtils::listFiles(Utils::OSUtils::picturesDirectory(serial), L"bmp"))
        std::filesystem::remove(picture.str(), error);
}

}
