// The settings tables of a protocol 2.x register: raw field access, its conversions by field
// type, and the numbered device settings with their value codec.
#include <arpa/inet.h>
#include <cstdio>

#include "librvk10_constants.h"
#include "orbek25/orbek25_bytes.h"
#include "orbek25/orbek25_fiscal_printer.h"
#include "orbek25/orbek25_transport_30.h"
#include "transports/abstract_port.h"
#include "transports/serial_port.h"
#include "utils/array_property.h"
#include "utils/date_time_property.h"
#include "utils/encodings.h"
#include "utils/exception.h"
#include "utils/integer_property.h"
#include "utils/number_utils.h"
#include "utils/string_conversions.h"
#include "utils/string_property.h"
#include "utils/string_utils.h"
#include "utils/time_utils.h"

namespace Rvk10::FiscalPrinter::Orbek {

using Utils::CmdBuf;
using Utils::Exception;
using Utils::NumberUtils;
using Orbek25Bytes::driverError;

namespace {

enum FieldType { ByteArray = 0, Binary = 1, Bcd = 2, Text = 3, NullTerminated = 4 };
constexpr int PORT_SPEED_SETTING = 236;
constexpr int OFD_CHANNEL_SETTING = 276;
constexpr int OFD_CHANNEL_OVER_DRIVER = 2;
constexpr int OFD_CHANNEL_ETHERNET_OVER_DRIVER = 5;

// The text's bytes cut or padded to `length`.
CmdBuf fitted(const std::wstring &text, Utils::Encodings::Encoding encoding, std::size_t length, unsigned char pad)
{
    CmdBuf bytes = CmdBuf::fromString(text, encoding);
    bytes.resize(length, pad);
    return bytes;
}

bool differs(const CmdBuf &a, const CmdBuf &b)
{
    const std::size_t count = std::min(a.size(), b.size());
    return !std::equal(a.begin(), a.begin() + count, b.begin());
}

std::wstring trimmed(const std::wstring &text)
{
    const auto first = text.find_first_not_of(L" \t\r\n");
    if (first == std::wstring::npos)
        return std::wstring();
    return text.substr(first, text.find_last_not_of(L" \t\r\n") - first + 1);
}

// A whole unsigned decimal number, or 0.
unsigned long long decimalOf(const std::wstring &text)
{
    bool ok = false;
    const auto value = Utils::StringUtils::fromWString<unsigned long long>(text, &ok);
    return ok && !text.empty() && text.find_first_not_of(L"0123456789") == std::wstring::npos ? value : 0;
}

// A setting value as a whole number; 164 when it is negative or not a number.
unsigned long long wholeValue(const Utils::Property &value)
{
    if (value.type() == Utils::Property::Integer || value.type() == Utils::Property::Bool)
        return value.asInteger();
    const Utils::Number number = value.asNumber();
    if (number.isNull() || number < Utils::Number(0) || number.floor() != number)
        throw driverError(LIBRVK_ERROR_INVALID_SETTING_VALUE);
    return number.toUInt64();
}

void checkAtMost(unsigned long long value, unsigned long long limit)
{
    if (value > limit)
        throw driverError(LIBRVK_ERROR_INVALID_SETTING_VALUE);
}

const Orbek25SettingDescriptor::Translation *translations(const Orbek25SettingDescriptor &descriptor)
{
    const auto *list = descriptor.translations;
    return list && list[0].driverValue != -1 && list[0].label ? list : nullptr;
}

Utils::Property *decodeSetting(const Orbek25SettingDescriptor &d, const CmdBuf &bytes, OrbekFiscalPrinter &device)
{
    const int id = LIBRVK_PARAM_SETTING_VALUE;
    auto integer = [&](unsigned long long value) { return new Utils::IntegerProperty(id, static_cast<std::uint32_t>(value)); };
    auto text = [&](const std::wstring &value) { return new Utils::StringProperty(id, value); };
    switch (d.type) {
    case 0: return integer(Orbek25Bytes::at(bytes, 0));
    case 2: case 17: return integer(Orbek25Bytes::bcd(bytes, 0, 1));
    case 3: {
        const int width = d.lastBit - d.firstBit + 1;
        return integer(width <= 0 ? 0 : (Orbek25Bytes::at(bytes, 0) >> d.firstBit) & ((1 << width) - 1));
    }
    case 4: return integer(Orbek25Bytes::bcd(bytes, 0, 2));
    case 5: case 7: return text(trimmed(bytes.asString(Utils::Encodings::P2_STORED)));
    case 6: {
        const int day = static_cast<int>(Orbek25Bytes::bcd(bytes, 0, 1));
        const int month = static_cast<int>(Orbek25Bytes::bcd(bytes, 1, 1));
        const int year = static_cast<int>(Orbek25Bytes::bcd(bytes, 2, 1));
        std::int64_t moment = 0;
        if (day || month || year)
            moment = Orbek25Bytes::moment(year, month, day);
        return new Utils::DateTimeProperty(id, moment);
    }
    case 8: {
        const std::wstring digits = Utils::StringUtils::toWString<unsigned long long>(Orbek25Bytes::bcd(bytes, 0, 4));
        return text(std::wstring(digits.size() < 8 ? 8 - digits.size() : 0, L'0') + digits);
    }
    case 9: return integer(Orbek25Bytes::at(bytes, 0) * 10);
    case 10:
        Orbek25Bytes::at(bytes, 3);
        return text(Utils::StringUtils::format(L"%d.%d.%d.%d", bytes[0], bytes[1], bytes[2], bytes[3]));
    case 11: return integer(Orbek25Bytes::bcd(bytes, 0, 4));
    case 12: return integer(Orbek25Bytes::bigEndian(bytes, 0, 4));
    case 14: case 16: {
        // Written padded with zero bytes: the text ends at the first.
        const int end = bytes.find(0x00);
        return text(trimmed((end < 0 ? bytes : bytes.left(static_cast<std::size_t>(end))).asString(Utils::Encodings::CP866)));
    }
    case 15: return text(device.parseClicheLine(bytes));
    case 19: return integer(Orbek25Bytes::bigEndian(bytes, 0, 2));
    default: throw driverError(LIBRVK_ERROR_NOT_SUPPORTED);
    }
}

// The register's value for a driver value of the translation list (the value itself without a match).
std::int64_t deviceValueOf(const Orbek25SettingDescriptor &d, std::int64_t value)
{
    for (const auto *t = translations(d); t && t->driverValue != -1; ++t)
        if (t->driverValue == value)
            return t->deviceValue;
    return value;
}

}

CmdBuf OrbekFiscalPrinter::doReadSetting(int table, int row, int field)
{
    const unsigned char bytes[] = {0x46, static_cast<unsigned char>(table), static_cast<unsigned char>(row >> 8),
                                   static_cast<unsigned char>(row), static_cast<unsigned char>(field)};
    return query(CmdBuf(bytes, sizeof(bytes)), -1, 0).mid(2, std::string::npos);
}

void OrbekFiscalPrinter::doWriteSetting(int table, int row, int field, const CmdBuf &value)
{
    const unsigned char bytes[] = {0x50, static_cast<unsigned char>(table), static_cast<unsigned char>(row >> 8),
                                   static_cast<unsigned char>(row), static_cast<unsigned char>(field)};
    query(CmdBuf(bytes, sizeof(bytes)) + value, -1, 0);
}

CmdBuf OrbekFiscalPrinter::doReadSettingAuto(int table, int row, int field)
{
    try {
        return doReadSetting(table, row, field);
    } catch (const Exception &e) {
        if (e.code() != LIBRVK_ERROR_INVALID_MODE)
            throw;
    }
    setMode(4);
    return doReadSetting(table, row, field);
}

void OrbekFiscalPrinter::doWriteSettingAuto(int table, int row, int field, const CmdBuf &value)
{
    try {
        doWriteSetting(table, row, field, value);
        return;
    } catch (const Exception &e) {
        if (e.code() != LIBRVK_ERROR_INVALID_MODE)
            throw;
    }
    setMode(4);
    doWriteSetting(table, row, field, value);
}

void OrbekFiscalPrinter::readSettingRaw(const Utils::Properties &input, Utils::Properties &output, const Utils::Properties &)
{
    const int table = static_cast<int>(requiredInput(input, LIBRVK_PARAM_TABLE).asInteger());
    const int row = static_cast<int>(requiredInput(input, LIBRVK_PARAM_ROW).asInteger());
    const int field = static_cast<int>(requiredInput(input, LIBRVK_PARAM_FIELD).asInteger());
    const Utils::Property *typeInput = input.getLast(LIBRVK_PARAM_FIELD_TYPE);
    const CmdBuf bytes = doReadSettingAuto(table, row, field);
    const int id = LIBRVK_PARAM_FIELD_VALUE;
    switch (typeInput ? static_cast<int>(typeInput->asInteger()) : ByteArray) {
    case ByteArray:
        output.push_back(new Utils::ArrayProperty(id, bytes));
        break;
    case Binary:
        output.push_back(new Utils::StringProperty(
            id, Utils::StringUtils::toWString<unsigned long long>(NumberUtils::as_int(bytes.constData(), static_cast<int>(bytes.size())))));
        break;
    case Bcd:
        output.push_back(new Utils::StringProperty(
            id, Utils::StringUtils::toWString<unsigned long long>(NumberUtils::bcd_bytes_to_int(bytes.constData(), static_cast<int>(bytes.size())))));
        break;
    case Text:
        output.push_back(new Utils::StringProperty(id, bytes.asString(Utils::Encodings::P2_STORED)));
        break;
    case NullTerminated:
        output.push_back(new Utils::StringProperty(id, bytes.asString(Utils::Encodings::CP866)));
        break;
    default:
        break;
    }
}

void OrbekFiscalPrinter::writeSettingRaw(const Utils::Properties &input, Utils::Properties &, const Utils::Properties &)
{
    const int table = static_cast<int>(requiredInput(input, LIBRVK_PARAM_TABLE).asInteger());
    const int row = static_cast<int>(requiredInput(input, LIBRVK_PARAM_ROW).asInteger());
    const int field = static_cast<int>(requiredInput(input, LIBRVK_PARAM_FIELD).asInteger());
    const Utils::Property &value = requiredInput(input, LIBRVK_PARAM_FIELD_VALUE);
    const Utils::Property *typeInput = input.getLast(LIBRVK_PARAM_FIELD_TYPE);
    const CmdBuf current = doReadSettingAuto(table, row, field);
    const std::size_t length = current.size();
    CmdBuf bytes;
    switch (typeInput ? static_cast<int>(typeInput->asInteger()) : ByteArray) {
    case ByteArray:
        bytes = value.asArray();
        break;
    case Binary:
        bytes.resize(length);
        NumberUtils::as_bytes(bytes.data(), static_cast<int>(length), decimalOf(value.asString()));
        break;
    case Bcd:
        bytes.resize(length);
        if (length)
            Orbek25Bytes::putBcd(bytes, 0, static_cast<int>(length), decimalOf(value.asString()));
        break;
    case Text:
        bytes = fitted(value.asString(), Utils::Encodings::P2_TEXT, length, 0x20);
        break;
    case NullTerminated:
        bytes = fitted(value.asString(), Utils::Encodings::CP866, length, 0x00);
        break;
    default:
        break;
    }
    if (differs(bytes, current))
        doWriteSettingAuto(table, row, field, bytes);
}

void OrbekFiscalPrinter::readDeviceSetting(const Utils::Properties &input, Utils::Properties &output, const Utils::Properties &)
{
    const int number = static_cast<int>(requiredInput(input, LIBRVK_PARAM_SETTING_ID).asInteger());
    for (Utils::Property *p : doReadSettingHigh(number))
        output.push_back(p);
}

void OrbekFiscalPrinter::writeDeviceSetting(const Utils::Properties &input, Utils::Properties &, const Utils::Properties &)
{
    const int number = static_cast<int>(requiredInput(input, LIBRVK_PARAM_SETTING_ID).asInteger());
    doWriteSettingHigh(number, requiredInput(input, LIBRVK_PARAM_SETTING_VALUE));
}

void OrbekFiscalPrinter::convertParameters(const Orbek25SettingDescriptor *parameters)
{
    for (const Orbek25SettingDescriptor *d = parameters; d && d->number >= 0; ++d)
        m_settingMap[d->number] = d;
}

const Orbek25SettingDescriptor &OrbekFiscalPrinter::descriptorOf(int number) const
{
    const auto found = m_settingMap.find(number);
    if (found == m_settingMap.end() || !found->second || !found->second->address)
        throw driverError(LIBRVK_ERROR_NOT_SUPPORTED);
    return *found->second;
}

namespace {

struct FieldAddress {
    int table = 0, row = 0, field = 0;
};

FieldAddress addressOf(const Orbek25SettingDescriptor &d)
{
    FieldAddress a;
    if (std::sscanf(d.address, "%d:%d:%d", &a.table, &a.row, &a.field) != 3)
        throw driverError(LIBRVK_ERROR_NOT_SUPPORTED);
    return a;
}

}

Utils::Properties OrbekFiscalPrinter::doReadSettingHigh(int number)
{
    const Orbek25SettingDescriptor &d = descriptorOf(number);
    const FieldAddress a = addressOf(d);
    Utils::Property *value = decodeSetting(d, doReadSettingAuto(a.table, a.row, a.field), *this);
    for (const auto *t = translations(d); t && t->driverValue != -1; ++t) {
        if (t->deviceValue == static_cast<std::int64_t>(value->asInteger())) {
            delete value;
            value = new Utils::IntegerProperty(LIBRVK_PARAM_SETTING_VALUE, static_cast<std::uint32_t>(t->driverValue));
            break;
        }
    }
    Utils::Properties result;
    result.push_back(value);
    return result;
}

CmdBuf OrbekFiscalPrinter::encodeSetting(const Orbek25SettingDescriptor &d, const Utils::Property &value, const CmdBuf &current) const
{
    const std::size_t length = current.size();
    CmdBuf bytes(static_cast<int>(length));
    // A translated value is the register's number for the caller's.
    auto whole = [&]() -> unsigned long long {
        if (!translations(d))
            return wholeValue(value);
        const std::int64_t mapped = deviceValueOf(d, static_cast<std::int64_t>(value.asInteger()));
        if (mapped < 0)
            throw driverError(LIBRVK_ERROR_INVALID_SETTING_VALUE);
        return static_cast<unsigned long long>(mapped);
    };
    auto bcd = [&](int count, unsigned long long limit) {
        const unsigned long long v = whole();
        checkAtMost(v, limit);
        Orbek25Bytes::putBcd(bytes, 0, count, v);
    };
    auto bigEndian = [&](int count, unsigned long long limit) {
        const unsigned long long v = whole();
        checkAtMost(v, limit);
        Orbek25Bytes::at(bytes, count - 1);
        NumberUtils::as_bytes(bytes.data(), count, v);
    };
    switch (d.type) {
    case 0: bigEndian(1, 255); break;
    case 2: case 17: bcd(1, 99); break;
    case 3: {
        const unsigned long long v = whole();
        const int width = d.lastBit - d.firstBit + 1;
        if (width <= 0 ? v != 0 : v >= (1ull << width))
            throw driverError(LIBRVK_ERROR_INVALID_SETTING_VALUE);
        const int mask = width <= 0 ? 0 : ((1 << width) - 1) << d.firstBit;
        bytes = current;
        bytes[0] = static_cast<unsigned char>((current[0] & ~mask) | (static_cast<int>(v) << d.firstBit & mask));
        break;
    }
    case 4: bcd(2, 9999); break;
    case 5: case 7: bytes = fitted(value.asString(), Utils::Encodings::P2_TEXT, length, 0x20); break;
    case 6: {
        bool ok = false;
        const std::tm time = Utils::TimeUtils::timeToTm(value.asTime_t(), &ok);
        if (!ok)
            throw driverError(LIBRVK_ERROR_INVALID_DATE_TIME);
        Orbek25Bytes::at(bytes, 2);
        NumberUtils::int_to_bcd_bytes(bytes.data(), 1, static_cast<unsigned>(time.tm_mday));
        NumberUtils::int_to_bcd_bytes(bytes.data() + 1, 1, static_cast<unsigned>(time.tm_mon + 1));
        NumberUtils::int_to_bcd_bytes(bytes.data() + 2, 1, static_cast<unsigned>((time.tm_year + 1900) % 100));
        break;
    }
    case 8: case 11: bcd(4, 99999999); break;
    case 9: {
        const unsigned long long v = whole();
        checkAtMost(v, 990);
        Orbek25Bytes::at(bytes, 0);
        bytes[0] = static_cast<unsigned char>(v / 10);
        break;
    }
    case 10: {
        in_addr address{};
        const std::string text = Utils::Encodings::to_char(value.asString(), Utils::Encodings::UTF8);
        if (inet_pton(AF_INET, text.c_str(), &address) != 1)
            throw driverError(LIBRVK_ERROR_INVALID_SETTING_VALUE);
        Orbek25Bytes::at(bytes, 3);
        const auto *octets = reinterpret_cast<const unsigned char *>(&address.s_addr);
        std::copy(octets, octets + 4, bytes.begin());
        break;
    }
    case 12: bigEndian(4, 0xFFFFFFFFull); break;
    case 14: case 16: bytes = fitted(value.asString(), Utils::Encodings::P2_TEXT, length, 0x00); break;
    case 15: {
        CmdBuf line = const_cast<OrbekFiscalPrinter *>(this)->prepareClicheLine(value.asString());
        line.resize(length, 0x20);
        bytes = line;
        break;
    }
    case 19: bigEndian(2, 65025); break;
    case 20: bcd(6, 999999999999ull); break;
    case 21: bcd(5, 9999999999ull); break;
    default: throw driverError(LIBRVK_ERROR_NOT_SUPPORTED);
    }
    return bytes;
}

void OrbekFiscalPrinter::doWriteSettingHigh(int number, const Utils::Property &value)
{
    const Orbek25SettingDescriptor &d = descriptorOf(number);
    const FieldAddress a = addressOf(d);
    const CmdBuf current = doReadSettingAuto(a.table, a.row, a.field);
    const CmdBuf bytes = encodeSetting(d, value, current);
    if (!differs(bytes, current))
        return;
    doWriteSettingAuto(a.table, a.row, a.field, bytes);
    settingWritten(number, value);
}

void OrbekFiscalPrinter::settingWritten(int number, const Utils::Property &value)
{
    if (number == PORT_SPEED_SETTING && m_transport->port() && m_transport->port()->type() == LIBRVK_PORT_COM) {
        auto *serial = dynamic_cast<Ports::SerialPort *>(m_transport->port());
        m_transport->close();
        if (serial)
            serial->setBaudRate(static_cast<int>(value.asInteger()));
        m_transport->open();
        mutableSettings().BaudRate = static_cast<int>(value.asInteger());
        Utils::TimeUtils::msleep(m_timings.baudChangePauseMs);
        try {
            doModeQuery(4000);
        } catch (const Exception &) {
        }
    } else if (number == OFD_CHANNEL_SETTING && settings().OfdChannel == OFD_CHANNEL_OVER_DRIVER) {
        enableEthernetOverDriver(value.asInteger() == OFD_CHANNEL_ETHERNET_OVER_DRIVER);
    }
}

void OrbekFiscalPrinter::doWriteSettingHighIfCan(int number, const Utils::Property &value)
{
    try {
        doWriteSettingHigh(number, value);
    } catch (const Exception &e) {
        if (e.code() != LIBRVK_ERROR_NOT_SUPPORTED)
            throw;
    }
}

void OrbekFiscalPrinter::commitSettings(const Utils::Properties &, Utils::Properties &, const Utils::Properties &)
{
    resetMode();
}

void OrbekFiscalPrinter::resetSettings(const Utils::Properties &, Utils::Properties &, const Utils::Properties &)
{
    resetMode();
    const unsigned char bytes[] = {0x6B};
    query(CmdBuf(bytes, sizeof(bytes)), 30000, 0);
}

void OrbekFiscalPrinter::operatorLogin(const Utils::Properties &input, Utils::Properties &, const Utils::Properties &)
{
    const Utils::Property &name = requiredInput(input, 1021);
    const Utils::Property *taxNumber = input.getLast(1203);
    writeTagValue(1021, name.asArrayWithEncoding(Utils::Encodings::P2_TEXT), true);
    if (!taxNumber)
        return;
    try {
        writeTagValue(1203, taxNumber->asArrayWithEncoding(Utils::Encodings::P2_TEXT), true);
    } catch (const Exception &) {
        throw driverError(LIBRVK_ERROR_OPERATOR_LOGIN);
    }
}

}
