// What a protocol 2.x register says about itself: status, model, serial number, receipt and
// shift state, cash sum, unit versions, picture sizes and the receipt line width.
#include <ctime>

#include "librvk10_constants.h"
#include "orbek25/orbek25_bytes.h"
#include "orbek25/orbek25_fiscal_printer.h"
#include "utils/bool_property.h"
#include "utils/date_time_property.h"
#include "utils/double_property.h"
#include "utils/exception.h"
#include "utils/integer_property.h"
#include "utils/number_utils.h"
#include "utils/string_property.h"
#include "utils/string_utils.h"
#include "utils/time_utils.h"

namespace Rvk10::FiscalPrinter::Orbek {

using Utils::CmdBuf;
using Utils::NumberUtils;

namespace {

// A byte of an answer; past the end is the buffer's own failure (error 6).
int byteAt(const CmdBuf &answer, int index)
{
    return answer[index];
}

// Reads count packed decimal bytes from index from on as one number; a single byte 0x12 gives 12,
// not 18.
unsigned long long bcd(const CmdBuf &answer, int from, int count)
{
    // The converter gets a bare pointer and cannot see where the buffer ends, so the last wanted
    // byte is touched first. With from 4, count 4 and a 6-byte answer, 8 > 6 leads to index 7 and
    // the buffer's own error.
    if (from + count > static_cast<int>(answer.size()))
        byteAt(answer, from + count - 1);
    return NumberUtils::bcd_bytes_to_int(answer.constData() + from, count);
}

// A local moment from BCD fields (two-digit year from 2000); 0 when all six are zero.
std::int64_t moment(int year, int month, int day, int hours, int minutes, int seconds)
{
    // An all-zero stamp carries no valid month or day, so it is answered with 0 before the
    // conversion.
    if (!year && !month && !day && !hours && !minutes && !seconds)
        return 0;
    return Orbek25Bytes::moment(year, month, day, hours, minutes, seconds);
}

// Day, month, year, hours, minutes, seconds from `from` on.
std::int64_t dayFirstMoment(const CmdBuf &answer, int from)
{
    auto at = [&](int i) { return static_cast<int>(bcd(answer, from + i, 1)); };
    // The register sends the day first while moment() takes the year first, hence the reversed
    // indices.
    return moment(at(2), at(1), at(0), at(3), at(4), at(5));
}

// Sums come as BCD in hundredths: the digits 12345 become 123.45. The value stays a Number until a
// caller converts it to double.
Utils::Number money(const CmdBuf &answer, int from, int count)
{
    if (from + count > static_cast<int>(answer.size()))
        byteAt(answer, from + count - 1);
    return NumberUtils::bcd_bytes_to_number(answer.constData() + from, count) / Utils::Number(100);
}

// Passes on the listed register types and turns the others, 3 and 6 among them, into 0, which
// getReceiptState takes as no receipt to read sums for.
int receiptType(int registerType)
{
    switch (registerType) {
    case 1: case 2: case 4: case 5: case 7: case 8: case 9: case 10: return registerType;
    default: return 0;
    }
}

}

// The first answer byte is dropped, so the offsets in getStatus count from the byte after it. Each
// call also refreshes m_narrowLine, which doPrintText relies on for its line width.
CmdBuf OrbekFiscalPrinter::doStatusQuery()
{
    const unsigned char bytes[] = {0x3F};
    const CmdBuf status = query(CmdBuf(bytes, 1), -1, 0).mid(1, std::string::npos);
    // Index 16 is byte 17 of the raw answer; a shorter status ends in the buffer's error and
    // leaves the flag as it was.
    m_narrowLine = byteAt(status, 16) == 0x32;
    return status;
}

// Drops the first answer byte. Callers then find the model code at 2, the version at 5, 6 and 8,
// and the name from 10 to the end.
CmdBuf OrbekFiscalPrinter::doInfoQuery()
{
    const unsigned char bytes[] = {0xA5};
    return query(CmdBuf(bytes, 1), -1, 0).mid(1, std::string::npos);
}

// Two leading bytes are dropped here, not one. getStatus ignores the returned data and only looks
// at whether the query throws.
CmdBuf OrbekFiscalPrinter::doFNStatusQuery()
{
    const unsigned char bytes[] = {0xA4, 0x30};
    return query(CmdBuf(bytes, 2), -1, 0).mid(2, std::string::npos);
}

// Leaves m_deviceModel at 0 for a code outside the list, so printDeferred then treats the device
// like a model other than 76.
void OrbekFiscalPrinter::updateModelMeta()
{
    static const int known[] = {57, 61, 62, 63, 64, 67, 69, 72, 75, 76, 77, 78, 80, 81, 82, 84, 86, 90, 91};
    const int code = byteAt(doInfoQuery(), 2);
    // Reset only after the query has succeeded: when it throws, the model found earlier stays.
    m_deviceModel = 0;
    for (int candidate : known)
        if (candidate == code)
            m_deviceModel = code;
}

// By default a set bit 0x04 means closed, so flags of 0x04 give false; the InvertCashDrawerStatus
// setting swaps the meaning.
bool OrbekFiscalPrinter::isDrawerOpened(int flags) const
{
    const bool contact = (flags & 0x04) != 0;
    return settings().InvertCashDrawerStatus ? contact : !contact;
}

// Asks the register on every call and keeps the result in m_serialNumber as well.
std::wstring OrbekFiscalPrinter::doGetSerialNumber()
{
    const CmdBuf serial = getRegister(22, 0, 0);
    m_serialNumber = Utils::StringUtils::bcd_bytes_to_string(serial.constData(), serial.size());
    return m_serialNumber;
}

// Reads register 24 anew and leaves the cached widths alone. Byte 0 is the width in characters,
// bytes 1 and 2 the width in pixels.
void OrbekFiscalPrinter::getReceiptLineLength(Utils::Properties &output)
{
    const CmdBuf answer = getRegister(24, 0, 0);
    output.push_back(new Utils::IntegerProperty(LIBRVK_PARAM_RECEIPT_LINE_LENGTH, static_cast<std::uint32_t>(bcd(answer, 0, 1))));
    output.push_back(new Utils::IntegerProperty(LIBRVK_PARAM_RECEIPT_LINE_LENGTH_PIX, static_cast<std::uint32_t>(bcd(answer, 1, 2))));
}

// Fills the cached widths once. If either one is still below 1, both are read again, so a zero
// answer is not kept for good.
void OrbekFiscalPrinter::updateReceiptLineLength()
{
    if (m_receiptLineLength >= 1 && m_receiptLinePixels >= 1)
        return;
    const CmdBuf answer = getRegister(24, 0, 0);
    m_receiptLineLength = static_cast<int>(bcd(answer, 0, 1));
    m_receiptLinePixels = static_cast<int>(bcd(answer, 1, 2));
}

int OrbekFiscalPrinter::getReceiptPixLineLength()
{
    updateReceiptLineLength();
    return m_receiptLinePixels;
}

// Returns the filtered type as well as adding it to the output. The sums cost a second exchange,
// made only when they are wanted and the type is not 0.
int OrbekFiscalPrinter::getReceiptState(Utils::Properties &output, bool withSums)
{
    const CmdBuf state = getRegister(19, 0, 0);
    const int registerType = byteAt(state, 1);
    const int type = receiptType(registerType);
    output.push_back(new Utils::IntegerProperty(LIBRVK_PARAM_RECEIPT_TYPE, static_cast<std::uint32_t>(type)));
    output.push_back(new Utils::IntegerProperty(LIBRVK_PARAM_RECEIPT_NUMBER, static_cast<std::uint32_t>(bcd(state, 2, 2))));
    output.push_back(new Utils::IntegerProperty(LIBRVK_PARAM_DOCUMENT_NUMBER, static_cast<std::uint32_t>(bcd(state, 4, 4))));
    if (withSums && type != 0) {
        // Register 20 holds three sums of five BCD bytes each, at offsets 0, 5 and 10.
        const CmdBuf sums = getRegister(20, 0, 0);
        output.push_back(new Utils::DoubleProperty(LIBRVK_PARAM_RECEIPT_SUM, money(sums, 0, 5).toDouble()));
        output.push_back(new Utils::DoubleProperty(LIBRVK_PARAM_REMAINDER, money(sums, 5, 5).toDouble()));
        output.push_back(new Utils::DoubleProperty(LIBRVK_PARAM_CHANGE, money(sums, 10, 5).toDouble()));
    }
    return type;
}

std::int64_t OrbekFiscalPrinter::registerMoment(const CmdBuf &answer, int from)
{
    return dayFirstMoment(answer, from);
}

std::int64_t OrbekFiscalPrinter::getDateTime()
{
    return dayFirstMoment(getRegister(17, 0, 0), 0);
}

// Byte 0 gives the state: 0 closed, 1 opened, anything else expired. Bytes 1 to 6 hold the moment
// the shift expires.
int OrbekFiscalPrinter::getShiftState(Utils::Properties &output, bool withDateTime, bool withNumber)
{
    const CmdBuf shift = getRegister(18, 0, 1);
    const int byte0 = byteAt(shift, 0);
    int state = byte0 == 0 ? LIBRVK_SS_CLOSED : byte0 == 1 ? LIBRVK_SS_OPENED : LIBRVK_SS_EXPIRED;
    const std::int64_t expires = dayFirstMoment(shift, 1);
    // A shift the register still calls opened is checked against the register's own clock, not the
    // computer's. The clock is read only in that case, and a shift exactly at its expiry moment
    // still counts as opened.
    if (state == LIBRVK_SS_OPENED && getDateTime() > expires)
        state = LIBRVK_SS_EXPIRED;
    output.push_back(new Utils::IntegerProperty(LIBRVK_PARAM_SHIFT_STATE, static_cast<std::uint32_t>(state)));
    // The date given out here is the expiry moment, whereas getStatus puts the register's current
    // time under the same id.
    if (withDateTime)
        output.push_back(new Utils::DateTimeProperty(LIBRVK_PARAM_DATE_TIME, expires));
    if (withNumber) {
        // Register 21 counts closed shifts, so a shift that is opened or expired has the next
        // number: a count of 41 gives 42 then, and 41 when the shift is closed.
        const unsigned long long closed = bcd(getRegister(21, 0, 0), 0, 2);
        output.push_back(new Utils::IntegerProperty(LIBRVK_PARAM_SHIFT_NUMBER,
                                                    static_cast<std::uint32_t>(state != LIBRVK_SS_CLOSED ? closed + 1 : closed)));
    }
    return state;
}

Utils::Number OrbekFiscalPrinter::getCashSum()
{
    return money(getRegister(10, 0, 0), 0, 7);
}

// The answer keeps its leading bytes here, unlike in doInfoQuery, so the parts stand at 2, 3 and 5
// to 6; byte 4 is not used.
std::wstring OrbekFiscalPrinter::getUnitVersion(int unit)
{
    const unsigned char bytes[] = {0x9D, static_cast<unsigned char>(unit)};
    const CmdBuf answer = query(CmdBuf(bytes, 2), -1, 0);
    return Utils::StringUtils::format(L"%d.%d.%d", static_cast<int>(bcd(answer, 2, 1)), static_cast<int>(bcd(answer, 3, 1)),
                                      static_cast<int>(bcd(answer, 5, 2)));
}

// Gives only the last part of what getUnitVersion returns, from the same bytes 5 and 6.
std::wstring OrbekFiscalPrinter::getUnitVersionSimple(int unit)
{
    const unsigned char bytes[] = {0x9D, static_cast<unsigned char>(unit)};
    const CmdBuf answer = query(CmdBuf(bytes, 2), -1, 0);
    return Utils::StringUtils::format(L"%d", static_cast<int>(bcd(answer, 5, 2)));
}

void OrbekFiscalPrinter::getPictureInfo(int number, int *width, int *height)
{
    // The picture number goes out as one BCD byte, so it is cut to two decimal digits: 23 is sent
    // as 0x23, and 123 would be too.
    const unsigned char bytes[] = {0x90, static_cast<unsigned char>(NumberUtils::int_to_bcd(static_cast<unsigned>(number) % 100))};
    const CmdBuf answer = query(CmdBuf(bytes, 2), -1, 0);
    // The width comes in units of eight pixels, so 48 means 384. The height is two bytes, high one
    // first: 0x01 0x2C is 300. Either pointer may be null.
    if (width)
        *width = byteAt(answer, 2) * 8;
    if (height)
        *height = byteAt(answer, 3) << 8 | byteAt(answer, 4);
}

// Collects the state through a series of exchanges and adds properties as it goes, so an exception
// midway leaves the earlier ones in the output.
void OrbekFiscalPrinter::getStatus(Utils::Properties &output)
{
    const CmdBuf status = doStatusQuery();
    auto at = [&](int i) { return static_cast<int>(bcd(status, i, 1)); };
    output.push_back(new Utils::IntegerProperty(LIBRVK_PARAM_OPERATOR_ID, static_cast<std::uint32_t>(at(0))));
    output.push_back(new Utils::IntegerProperty(LIBRVK_PARAM_LOGICAL_NUMBER, static_cast<std::uint32_t>(byteAt(status, 1))));
    // The date in the status runs year, month, day, unlike the register stamps, so dayFirstMoment
    // does not fit here.
    output.push_back(new Utils::DateTimeProperty(LIBRVK_PARAM_DATE_TIME, moment(at(2), at(3), at(4), at(5), at(6), at(7))));
    const int flags = byteAt(status, 8);
    output.push_back(new Utils::BoolProperty(LIBRVK_PARAM_FISCAL, flags & 0x01));
    output.push_back(new Utils::BoolProperty(LIBRVK_PARAM_CASHDRAWER_OPENED, isDrawerOpened(flags)));
    output.push_back(new Utils::BoolProperty(LIBRVK_PARAM_RECEIPT_PAPER_PRESENT, flags & 0x08));
    output.push_back(new Utils::BoolProperty(LIBRVK_PARAM_COVER_OPENED, flags & 0x20));
    output.push_back(new Utils::BoolProperty(LIBRVK_PARAM_FN_FISCAL, flags & 0x40));
    output.push_back(new Utils::IntegerProperty(LIBRVK_PARAM_MODEL, static_cast<std::uint32_t>(byteAt(status, 13))));
    output.push_back(new Utils::DoubleProperty(LIBRVK_PARAM_RECEIPT_SUM, money(status, 22, 5).toDouble()));

    const CmdBuf info = doInfoQuery();
    output.push_back(new Utils::StringProperty(
        LIBRVK_PARAM_UNIT_VERSION, Utils::StringUtils::format(L"%d.%d.%d", static_cast<int>(bcd(info, 5, 1)),
                                                              static_cast<int>(bcd(info, 6, 1)), static_cast<int>(bcd(info, 8, 2)))));
    output.push_back(new Utils::StringProperty(LIBRVK_PARAM_MODEL_NAME, info.mid(10, std::string::npos).asString(Utils::Encodings::CP866)));

    const CmdBuf mode = doModeQuery(-1);
    const int modeByte = byteAt(mode, 0);
    const int modeFlags = byteAt(mode, 1);
    // The low half of the mode byte is the mode and the high half the submode: 0x57 is mode 7,
    // submode 5.
    output.push_back(new Utils::IntegerProperty(LIBRVK_PARAM_MODE, static_cast<std::uint32_t>(modeByte & 0x0F)));
    output.push_back(new Utils::IntegerProperty(LIBRVK_PARAM_SUBMODE, static_cast<std::uint32_t>(modeByte >> 4)));
    output.push_back(new Utils::BoolProperty(LIBRVK_PARAM_PRINTER_CONNECTION_LOST, modeFlags & 0x02));
    output.push_back(new Utils::BoolProperty(LIBRVK_PARAM_PRINTER_ERROR, modeFlags & 0x04));
    output.push_back(new Utils::BoolProperty(LIBRVK_PARAM_CUT_ERROR, modeFlags & 0x08));
    output.push_back(new Utils::BoolProperty(LIBRVK_PARAM_PRINTER_OVERHEAT, modeFlags & 0x10));
    output.push_back(new Utils::BoolProperty(LIBRVK_PARAM_BLOCKED, (modeByte & 0x0F) == 7));

    output.push_back(new Utils::StringProperty(LIBRVK_PARAM_SERIAL_NUMBER, doGetSerialNumber()));
    getReceiptLineLength(output);
    getReceiptState(output, false);
    // In this mode the shift registers are not asked; the shift is reported as expired with number
    // 0.
    if (modeByte == 0x57) {
        output.push_back(new Utils::IntegerProperty(LIBRVK_PARAM_SHIFT_STATE, LIBRVK_SS_EXPIRED));
        output.push_back(new Utils::IntegerProperty(LIBRVK_PARAM_SHIFT_NUMBER, 0));
    } else {
        getShiftState(output, false, true);
    }
    bool present = true;
    try {
        doFNStatusQuery();
    } catch (const Utils::Exception &e) {
        // Only these two codes are read as an absent fiscal storage; any other failure reaches the
        // caller.
        if (e.code() != LIBRVK_ERROR_FN_EXCHANGE && e.code() != LIBRVK_ERROR_RTC_FAULT)
            throw;
        present = false;
    }
    output.push_back(new Utils::BoolProperty(LIBRVK_PARAM_FN_PRESENT, present));
    // 0xE7 is mode 7, submode 14, and counts only when the storage answered, so an absent storage
    // is not also reported as invalid.
    output.push_back(new Utils::BoolProperty(LIBRVK_PARAM_INVALID_FN, present && modeByte == 0xE7));
}

}
