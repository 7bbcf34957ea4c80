// Service commands of a protocol 2.x register: raw commands, beeper, drawer, cutter, power,
// summary reset, tables, the clock, and the initialisation of a new register.
#include <cstdio>

#include "librvk10_constants.h"
#include "fiscal_printer/transport_exceptions.h"
#include "orbek25/orbek25_bytes.h"
#include "orbek25/orbek25_errors.h"
#include "orbek25/orbek25_fiscal_printer.h"
#include "orbek25/orbek25_transport_30.h"
#include "utils/array_property.h"
#include "utils/exception.h"
#include "utils/number_utils.h"
#include "utils/string_conversions.h"
#include "utils/time_utils.h"

namespace Rvk10::FiscalPrinter::Orbek {

using Utils::CmdBuf;
using Utils::Exception;
using Orbek25Bytes::driverError;

namespace {

constexpr unsigned long DRAWER_TIME_LIMIT = 655350;

CmdBuf bytesOf(std::initializer_list<unsigned char> bytes)
{
    return CmdBuf(std::vector<unsigned char>(bytes));
}

CmdBuf bcdCommand(unsigned char command, std::initializer_list<unsigned long long> fields, int digitsEach = 2)
{
    CmdBuf bytes;
    bytes.push_back(command);
    for (unsigned long long field : fields) {
        CmdBuf packed(digitsEach / 2);
        Orbek25Bytes::putBcd(packed, 0, digitsEach / 2, field);
        bytes.append(packed);
    }
    return bytes;
}

}

void OrbekFiscalPrinter::runCommand(const Utils::Properties &input, Utils::Properties &output, const Utils::Properties &)
{
    const Utils::Property *timeout = input.getLast(LIBRVK_PARAM_TIMEOUT_ENQ);
    const CmdBuf command = requiredInput(input, LIBRVK_PARAM_COMMAND_BUFFER).asArray();
    const Utils::Property *noAnswer = input.getLast(LIBRVK_PARAM_NO_NEED_ANSWER);
    const int flags = noAnswer && noAnswer->asBool() ? OrbekTransport30::NoThrow | OrbekTransport30::NoResult : OrbekTransport30::NoThrow;
    if (command.empty())
        throw driverError(LIBRVK_ERROR_INVALID_COMMAND_FORMAT);
    try {
        const CmdBuf answer = query(command, timeout ? static_cast<int>(timeout->asInteger()) : -1, flags);
        output.push_back(new Utils::ArrayProperty(LIBRVK_PARAM_ANSWER_BUFFER, answer));
        convertAndThrowError(m_transport->lastError());
    } catch (const NeedReadExtraInfoException &) {
        throw driverError(LIBRVK_ERROR_UNKNOWN);
    }
}

void OrbekFiscalPrinter::beep(const Utils::Properties &input, Utils::Properties &, const Utils::Properties &)
{
    const Utils::Property *frequency = input.getLast(LIBRVK_PARAM_FREQUENCY);
    const Utils::Property *duration = input.getLast(LIBRVK_PARAM_DURATION);
    if (!frequency || !duration) {
        query(bytesOf({0x47}), -1, OrbekTransport30::NoResult);
        return;
    }
    const std::uint32_t hz = frequency->asInteger();
    const std::uint32_t ms = duration->asInteger();
    if (hz < 100 || hz > 2500)
        throw Exception(LIBRVK_ERROR_INVALID_PARAM, L"Значение частоты должно быть в пределах [100, 2500]");
    if (ms >= 65536)
        throw Exception(LIBRVK_ERROR_INVALID_PARAM, L"Значение длительности должно быть меньше 65535");
    doBeep(static_cast<int>(hz), static_cast<int>(ms));
}

void OrbekFiscalPrinter::doBeep(int frequency, int duration)
{
    const auto divisor = static_cast<std::uint16_t>(-(921600 / frequency));
    query(bytesOf({0x88, static_cast<unsigned char>(divisor >> 8), static_cast<unsigned char>(divisor),
                   static_cast<unsigned char>(duration / 10)}),
          2 * duration, 0);
}

void OrbekFiscalPrinter::openDrawer(const Utils::Properties &input, Utils::Properties &, const Utils::Properties &)
{
    const Utils::Property *on = input.getLast(LIBRVK_PARAM_DRAWER_ON_TIMEOUT);
    const Utils::Property *off = input.getLast(LIBRVK_PARAM_DRAWER_OFF_TIMEOUT);
    const Utils::Property *count = input.getLast(LIBRVK_PARAM_DRAWER_ON_QUANTITY);
    if (!on || !off || !count || m_deviceModel == 61 || m_deviceModel == 67) {
        query(bytesOf({0x80}), -1, 0);
        return;
    }
    const unsigned long onMs = on->asInteger();
    const unsigned long offMs = off->asInteger();
    const unsigned long pulses = count->asInteger();
    if (onMs > DRAWER_TIME_LIMIT)
        throw Exception(LIBRVK_ERROR_INVALID_PARAM, L"Таймаут включения должен быть меньше 655350");
    if (offMs > DRAWER_TIME_LIMIT)
        throw Exception(LIBRVK_ERROR_INVALID_PARAM, L"Таймаут выключения должен быть меньше 655350");
    if (pulses > 99)
        throw Exception(LIBRVK_ERROR_INVALID_PARAM, L"Кол-во импульсов должно быть меньше 99");
    CmdBuf command = bcdCommand(0x85, {onMs / 10, offMs / 10}, 4);
    command.push_back(static_cast<unsigned char>(Utils::NumberUtils::int_to_bcd(pulses)));
    query(command, static_cast<int>(1.5 * static_cast<double>(pulses) * static_cast<double>(onMs + offMs)), 0);
}

void OrbekFiscalPrinter::cut(const Utils::Properties &input, Utils::Properties &, const Utils::Properties &)
{
    const Utils::Property *type = input.getLast(LIBRVK_PARAM_CUT_TYPE);
    const Utils::Property *quiet = input.getLast(LIBRVK_PARAM_NO_ERROR_IF_NOT_SUPPORTED);
    try {
        if (type) {
            query(bytesOf({0x75, static_cast<unsigned char>(type->asInteger())}), -1, 0);
            return;
        }
        try {
            query(bytesOf({0x75, 0x00}), -1, 0);
        } catch (const Exception &e) {
            if (e.code() != LIBRVK_ERROR_NOT_SUPPORTED)
                throw;
            query(bytesOf({0x75, 0x01}), -1, 0);
        }
    } catch (const Exception &e) {
        if (e.code() != LIBRVK_ERROR_NOT_SUPPORTED || !quiet || !quiet->asBool())
            throw;
    }
}

void OrbekFiscalPrinter::poweroff(const Utils::Properties &, Utils::Properties &, const Utils::Properties &)
{
    setMode(3);
    query(bytesOf({0xCE, 0x00}), -1, 0);
}

void OrbekFiscalPrinter::resetSummary(const Utils::Properties &, Utils::Properties &, const Utils::Properties &)
{
    setMode(3);
    query(bytesOf({0x77}), -1, 0);
}

void OrbekFiscalPrinter::initTables(const Utils::Properties &, Utils::Properties &, const Utils::Properties &)
{
    resetMode();
    query(bytesOf({0x71}), 20000, 0);
}

void OrbekFiscalPrinter::initMGM(const Utils::Properties &, Utils::Properties &, const Utils::Properties &)
{
    query(bytesOf({0xA4, 0x60, 0x16}), -1, 0);
}

void OrbekFiscalPrinter::writeDateTime(const Utils::Properties &input, Utils::Properties &, const Utils::Properties &)
{
    doWriteDateTime(requiredInput(input, LIBRVK_PARAM_DATE_TIME).asTime_t());
}

void OrbekFiscalPrinter::doWriteDateTime(std::int64_t time)
{
    bool ok = false;
    const std::tm t = Utils::TimeUtils::timeToTm(time, &ok);
    if (!ok)
        throw driverError(LIBRVK_ERROR_INVALID_DATE_TIME);
    try {
        query(bcdCommand(0xED, {static_cast<unsigned>(t.tm_mday), static_cast<unsigned>(t.tm_mon + 1),
                                static_cast<unsigned>((t.tm_year + 1900) % 100), static_cast<unsigned>(t.tm_hour),
                                static_cast<unsigned>(t.tm_min), static_cast<unsigned>(t.tm_sec)}),
              -1, 0);
    } catch (const Exception &e) {
        if (e.code() != LIBRVK_ERROR_NOT_SUPPORTED)
            throw;
        setDateTimeOld(t);
    }
}

void OrbekFiscalPrinter::setDateTimeOld(const std::tm &t)
{
    const CmdBuf timeCommand = bcdCommand(0x4B, {static_cast<unsigned>(t.tm_hour), static_cast<unsigned>(t.tm_min),
                                                 static_cast<unsigned>(t.tm_sec)});
    bool timeFailed = false;
    try {
        query(timeCommand, -1, 0);
    } catch (const Exception &) {
        timeFailed = true;
    }
    const CmdBuf dateCommand = bcdCommand(0x64, {static_cast<unsigned>(t.tm_mday), static_cast<unsigned>(t.tm_mon + 1),
                                                 static_cast<unsigned>((t.tm_year + 1900) % 100)});
    try {
        query(dateCommand, -1, 0);
    } catch (const Exception &e) {
        if (e.code() != LIBRVK_ERROR_NEED_DATE_ACCEPT)
            throw;
        query(dateCommand, -1, 0);
    }
    if (timeFailed)
        query(timeCommand, -1, 0);
}

void OrbekFiscalPrinter::initDevice(const Utils::Properties &input, Utils::Properties &, const Utils::Properties &)
{
    const Utils::Property *date = input.getLast(LIBRVK_PARAM_DATE_TIME);
    if (date && !date->asString().empty())
        doWriteDateTime(date->asTime_t());
    const Utils::Property *mac = input.getLast(LIBRVK_PARAM_MAC_ADDRESS);
    if (mac && !mac->asString().empty()) {
        const std::string text = Utils::Encodings::to_char(mac->asString(), Utils::Encodings::UTF8);
        unsigned char b[6] = {};
        int consumed = -1;
        const int fields = std::sscanf(text.c_str(), "%hhx:%hhx:%hhx:%hhx:%hhx:%hhx%n", &b[0], &b[1], &b[2], &b[3], &b[4], &b[5], &consumed);
        if (fields != 6 || consumed != static_cast<int>(text.size()))
            throw driverError(LIBRVK_ERROR_INVALID_MAC_ADDRESS);
        doWriteSettingAuto(2, 1, 87, CmdBuf(b, sizeof(b)));
    }
    const Utils::Property *serial = input.getLast(LIBRVK_PARAM_SERIAL_NUMBER);
    if (serial && !serial->asString().empty()) {
        const std::wstring text = serial->asString();
        bool ok = false;
        const auto number = Utils::StringUtils::fromWString<unsigned long long>(text, &ok);
        if (!ok || text.find_first_not_of(L"0123456789") != std::wstring::npos)
            throw driverError(LIBRVK_ERROR_INVALID_SERIAL_NUMBER);
        setMode(5);
        query(bcdCommand(0x61, {number}, 14), -1, 0);
    }
}

}
