#pragma once

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <string>

#include "librvk10_constants.h"
#include "utils/cmdbuf.h"
#include "utils/exception.h"
#include "utils/number.h"
#include "utils/number_utils.h"
#include "utils/time_utils.h"

namespace Rvk10::FiscalPrinter::Orbek::Orbek25Bytes {

// The driver error with the error table's text.
inline Utils::Exception driverError(int code)
{
    return Utils::Exception(code, std::wstring());
}

// The moment of a date of the register (year from 2000), its fields read as UTC.
inline std::int64_t moment(int year, int month, int day, int hours = 0, int minutes = 0, int seconds = 0)
{
    std::tm time{};
    time.tm_year = 100 + year;
    time.tm_mon = month - 1;
    time.tm_mday = day;
    time.tm_hour = hours;
    time.tm_min = minutes;
    time.tm_sec = seconds;
    time.tm_isdst = -1;
    return Utils::TimeUtils::tmToTime(&time);
}

// A byte of an answer; an answer without it is a bad answer of the register (error 5).
inline int at(const Utils::CmdBuf &bytes, int index)
{
    if (index < 0 || static_cast<std::size_t>(index) >= bytes.size())
        throw Utils::Exception(LIBRVK_ERROR_INCORRECT_DATA, L"Ответ ККТ короче ожидаемого");
    return bytes[index];
}

// `count` packed-decimal bytes from `from` on (error 5 past the end).
inline unsigned long long bcd(const Utils::CmdBuf &bytes, int from, int count)
{
    at(bytes, from + count - 1);
    return Utils::NumberUtils::bcd_bytes_to_int(bytes.constData() + from, count);
}

// Packed-decimal kopecks as money.
inline Utils::Number money(const Utils::CmdBuf &bytes, int from, int count)
{
    return Utils::Number(bcd(bytes, from, count)) / Utils::Number(100);
}

// `count` bytes, most significant first.
inline unsigned long long bigEndian(const Utils::CmdBuf &bytes, int from, int count)
{
    at(bytes, from + count - 1);
    return Utils::NumberUtils::as_int(bytes.constData() + from, count);
}

// `count` bytes, least significant first.
inline unsigned long long littleEndian(const Utils::CmdBuf &bytes, int from, int count)
{
    at(bytes, from + count - 1);
    unsigned long long value = 0;
    for (int i = count - 1; i >= 0; --i)
        value = value << 8 | bytes[from + i];
    return value;
}

// `value` as packed decimal in the last digits of `count` bytes from `from` on; digits that do
// not fit are dropped.
inline void putBcd(Utils::CmdBuf &bytes, int from, int count, unsigned long long value)
{
    at(bytes, from + count - 1);
    for (int i = from + count - 1; i >= from; --i) {
        bytes[i] = static_cast<unsigned char>(value % 10 | (value / 10 % 10) << 4);
        value /= 100;
    }
}

}
