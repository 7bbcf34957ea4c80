// The driver's data queries answered by a protocol 2.x register: its registers of sums and
// counts, resource counters, unit versions, model, power source and short status.
#include <initializer_list>

#include "librvk10_constants.h"
#include "orbek25/orbek25_bytes.h"
#include "orbek25/orbek25_fiscal_printer.h"
#include "utils/bool_property.h"
#include "utils/date_time_property.h"
#include "utils/double_property.h"
#include "utils/encodings.h"
#include "utils/exception.h"
#include "utils/integer_property.h"
#include "utils/mac_property.h"
#include "utils/string_property.h"
#include "utils/string_utils.h"
#include "utils/time_utils.h"

namespace Rvk10::FiscalPrinter::Orbek {

using Utils::CmdBuf;
using Utils::Exception;
using Orbek25Bytes::driverError;

namespace {

// What a register parameter is made of.
enum Selector { None, Receipt, ShiftReceipt, PaymentPlus1, Counter, Step, Tax };
// How the answer's field is read.
enum Field { Money, Count, LittleEndianCount };

// A data type answered by one register: its parameters, the inputs it requires (in the order
// they are looked for) and the field of its answer.
struct RegisterQuery {
    // Looked up by linear search in queryDeviceData, where the first matching row answers the
    // query, so a data type belongs in one row only.
    int dataType;
    int reg;
    // Both parameters are worked out from the input before the register is read; None sends 0.
    Selector param1;
    Selector param2;
    // A 0 fills an unused slot and is skipped. The order is independent of param1 and param2:
    // payment rows look for the payment type first although the receipt type is the first
    // parameter.
    int required[2];
    // First byte and length of the field within the answer. Register 65 serves two rows this way:
    // receipts in bytes 0 to 4, cancellations in bytes 5 to 9.
    int from;
    int count;
    Field field;
    int output;
};

// One-letter names keep each table row on a single line; queryDeviceData uses them for its own
// lookups too.
constexpr int R = LIBRVK_PARAM_RECEIPT_TYPE;
constexpr int P = LIBRVK_PARAM_PAYMENT_TYPE;
constexpr int T = LIBRVK_PARAM_TAX_TYPE;
constexpr int C = LIBRVK_PARAM_COUNTER_TYPE;
constexpr int S = LIBRVK_PARAM_STEP_COUNTER_TYPE;

// A type fits here when one register read yields one output property. Types that need several
// reads, several outputs or special decoding are handled in the switch of queryDeviceData.
const RegisterQuery REGISTER_QUERIES[] = {
    {LIBRVK_DT_REGISTRATIONS_SUM, 1, Receipt, None, {R, 0}, 0, 6, Money, LIBRVK_PARAM_SUM},
    {LIBRVK_DT_REGISTRATIONS_COUNT, 6, Receipt, None, {R, 0}, 0, 2, Count, LIBRVK_PARAM_COUNT},
    {LIBRVK_DT_PAYMENT_SUM, 3, Receipt, PaymentPlus1, {P, R}, 0, 6, Money, LIBRVK_PARAM_SUM},
    {LIBRVK_DT_CASHIN_SUM, 4, None, None, {0, 0}, 0, 6, Money, LIBRVK_PARAM_SUM},
    {LIBRVK_DT_CASHIN_COUNT, 8, None, None, {0, 0}, 0, 2, Count, LIBRVK_PARAM_DOCUMENTS_COUNT},
    {LIBRVK_DT_CASHOUT_SUM, 5, None, None, {0, 0}, 0, 6, Money, LIBRVK_PARAM_SUM},
    {LIBRVK_DT_CASHOUT_COUNT, 9, None, None, {0, 0}, 0, 2, Count, LIBRVK_PARAM_DOCUMENTS_COUNT},
    {LIBRVK_DT_CUTTER_RESOURCE, 33, Counter, None, {C, 0}, 0, 4, LittleEndianCount, LIBRVK_PARAM_COUNT},
    {LIBRVK_DT_STEP_RESOURCE, 34, Counter, Step, {C, S}, 0, 4, LittleEndianCount, LIBRVK_PARAM_COUNT},
    {LIBRVK_DT_TERMAL_RESOURCE, 35, Counter, None, {C, 0}, 0, 4, LittleEndianCount, LIBRVK_PARAM_COUNT},
    {LIBRVK_DT_SHIFT_TAX_SUM, 60, Receipt, Tax, {R, T}, 0, 6, Money, LIBRVK_PARAM_SUM},
    {LIBRVK_DT_NON_NULLABLE_SUM, 40, Receipt, None, {R, 0}, 0, 7, Money, LIBRVK_PARAM_SUM},
    {LIBRVK_DT_RECEIPT_COUNT, 65, Receipt, None, {R, 0}, 0, 5, Count, LIBRVK_PARAM_DOCUMENTS_COUNT},
    {LIBRVK_DT_CANCELLATION_SUM, 46, Receipt, None, {R, 0}, 0, 7, Money, LIBRVK_PARAM_SUM},
    {LIBRVK_DT_CANCELLATION_COUNT, 65, Receipt, None, {R, 0}, 5, 5, Count, LIBRVK_PARAM_DOCUMENTS_COUNT},
    {LIBRVK_DT_NON_NULLABLE_SUM_BY_PAYMENTS, 56, Receipt, PaymentPlus1, {P, R}, 0, 7, Money, LIBRVK_PARAM_SUM},
    {LIBRVK_DT_DEVICE_UPTIME, 67, None, None, {0, 0}, 0, 5, Count, LIBRVK_PARAM_DEVICE_UPTIME},
    {LIBRVK_DT_RECEIPT_BYTE_COUNT, 66, None, None, {0, 0}, 0, 5, Count, LIBRVK_PARAM_COUNT},
    {LIBRVK_DT_SHIFT_TOTALS, 12, ShiftReceipt, None, {R, 0}, 0, 7, Money, LIBRVK_PARAM_SUM},
};

// The register's receipt types of sells, sell returns, buys and buy returns.
constexpr int CANCELLED_RECEIPT_TYPES[] = {1, 2, 4, 5};

// Register 12 has its own order of totals, so the parameter cannot be computed from the type: 2
// maps to 2 but 4 maps to 1. A type not listed, such as 3, throws before the register is read.
int shiftTotalParameter(int receiptType)
{
    switch (receiptType) {
    case 1: return 0;
    case 2: return 2;
    case 4: return 1;
    case 5: return 3;
    case 7: return 4;
    case 9: return 5;
    default: throw driverError(LIBRVK_ERROR_INVALID_RECEIPT_TYPE);
    }
}

// Counter types other than these two are refused here, before anything is sent to the register.
int counterParameter(int counterType)
{
    switch (counterType) {
    case LIBRVK_CT_ROLLUP: return 1;
    case LIBRVK_CT_RESETTABLE: return 2;
    default: throw driverError(LIBRVK_ERROR_INVALID_COUNTER_TYPE);
    }
}

// Sums stay in Utils::Number until this point, so additions and sign changes belong before the
// call, not on the resulting double.
void putMoney(Utils::Properties &output, int id, const Utils::Number &sum)
{
    output.push_back(new Utils::DoubleProperty(id, sum.toDouble()));
}

void putCount(Utils::Properties &output, int id, unsigned long long count)
{
    output.push_back(new Utils::IntegerProperty(id, static_cast<std::uint32_t>(count)));
}

}

// Takes byte 1 of register 19 through the receipt type mapping. The receipt tax query treats a
// result of 0 as no receipt open.
int OrbekFiscalPrinter::getReceiptType()
{
    return deviceReceiptType(Orbek25Bytes::at(getRegister(19, 0, 0), 1));
}

// Reads the same register and seven-byte field as the LIBRVK_DT_SHIFT_TOTALS row, so the two must
// change together.
Utils::Number OrbekFiscalPrinter::getShiftTotal(int receiptType)
{
    return Orbek25Bytes::money(getRegister(12, shiftTotalParameter(receiptType), 0), 0, 7);
}

// The sum for the current receipt is five bytes long, one shorter than the shift's tax sum in
// register 60.
Utils::Number OrbekFiscalPrinter::getReceiptTaxSum(int taxType)
{
    return Orbek25Bytes::money(getRegister(61, deviceTaxNumber(taxType), 0), 0, 5);
}

// Tries command 0x7D 0x02 first, with the count in byte 6, and falls back to 0x8C, with the count
// in byte 4. Only "not supported" leads to the fallback; other errors are passed on, so a failed
// exchange is not mistaken for a register lacking the first command.
int OrbekFiscalPrinter::getPicturesCount()
{
    const unsigned char memory[] = {0x7D, 0x02};
    try {
        return Orbek25Bytes::at(query(CmdBuf(memory, sizeof(memory)), -1, 0), 6);
    } catch (const Exception &e) {
        if (e.code() != LIBRVK_ERROR_NOT_SUPPORTED)
            throw;
    }
    const unsigned char older[] = {0x8C};
    return Orbek25Bytes::at(query(CmdBuf(older, sizeof(older)), -1, 0), 4);
}

// One info answer supplies all three properties. With bytes 5 and 6 equal to 3 and 0, and bytes 8
// and 9 both 0x34, the version is "3.0.3434". The name runs from byte 10 to the end of the answer.
void OrbekFiscalPrinter::getModelInfo(Utils::Properties &output)
{
    const CmdBuf info = doInfoQuery();
    putCount(output, LIBRVK_PARAM_MODEL, static_cast<unsigned>(Orbek25Bytes::at(info, 2)));
    output.push_back(new Utils::StringProperty(
        LIBRVK_PARAM_UNIT_VERSION, Utils::StringUtils::format(L"%d.%d.%d", Orbek25Bytes::at(info, 5), Orbek25Bytes::at(info, 6),
                                                              static_cast<int>(Orbek25Bytes::bcd(info, 8, 2)))));
    output.push_back(new Utils::StringProperty(LIBRVK_PARAM_MODEL_NAME, info.mid(10, std::string::npos).asString(Utils::Encodings::CP866)));
}

// Searches the table first and returns on a match; other types go to the switch. A new data type
// therefore needs either a row or a case, otherwise it ends as not supported.
void OrbekFiscalPrinter::queryDeviceData(const Utils::Properties &input, Utils::Properties &output, const Utils::Properties &)
{
    auto intOf = [](const Utils::Properties &in, int id) { return static_cast<int>(requiredInput(in, id).asInteger()); };
    const int type = intOf(input, LIBRVK_PARAM_DATA_TYPE);
    for (const RegisterQuery &q : REGISTER_QUERIES) {
        if (q.dataType != type)
            continue;
        // This pass discards the values and only fixes the order in which inputs are looked for;
        // parameter() reads them again below.
        for (int id : q.required)
            if (id)
                requiredInput(input, id);
        auto parameter = [&](Selector s) {
            switch (s) {
            case Receipt: return OrbekFiscalPrinter::deviceReceiptType(intOf(input, R));
            case ShiftReceipt: return shiftTotalParameter(intOf(input, R));
            // The register's payment numbers are one above the driver's: payment type 0 is asked
            // for as 1.
            case PaymentPlus1: return intOf(input, P) + 1;
            case Counter: return counterParameter(intOf(input, C));
            case Step: return intOf(input, S);
            case Tax: return deviceTaxNumber(intOf(input, T));
            default: return 0;
            }
        };
        // Resolved ahead of getRegister, so an input refused by a mapping costs no exchange with
        // the device.
        const int param1 = parameter(q.param1);
        const int param2 = parameter(q.param2);
        const CmdBuf answer = getRegister(q.reg, param1, param2);
        // The same bytes mean different numbers by field kind: 0x12 0x34 is 1234 as a BCD count
        // but 0x3412 = 13330 as a little-endian one.
        switch (q.field) {
        case Money: putMoney(output, q.output, Orbek25Bytes::money(answer, q.from, q.count)); break;
        case Count: putCount(output, q.output, Orbek25Bytes::bcd(answer, q.from, q.count)); break;
        case LittleEndianCount: putCount(output, q.output, Orbek25Bytes::littleEndian(answer, q.from, q.count)); break;
        }
        return;
    }
    switch (type) {
    case LIBRVK_DT_STATUS:
        getStatus(output);
        break;
    case LIBRVK_DT_CASH_SUM:
        putMoney(output, LIBRVK_PARAM_SUM, getCashSum());
        break;
    case LIBRVK_DT_UNIT_VERSION:
        unitVersion(intOf(input, LIBRVK_PARAM_UNIT_TYPE), output);
        break;
    case LIBRVK_DT_PICTURE_INFO: {
        int width = 0;
        int height = 0;
        getPictureInfo(intOf(input, LIBRVK_PARAM_PICTURE_NUMBER), &width, &height);
        putCount(output, LIBRVK_PARAM_HEIGHT, static_cast<unsigned>(height));
        putCount(output, LIBRVK_PARAM_WIDTH, static_cast<unsigned>(width));
        break;
    }
    case LIBRVK_DT_REVENUE: {
        // The sign is kept apart from the amount: a nonzero byte 0 makes the sum in bytes 1 to 6
        // negative, which a plain Money row could not express.
        const CmdBuf answer = getRegister(11, 0, 0);
        const Utils::Number revenue = Orbek25Bytes::money(answer, 1, 6);
        putMoney(output, LIBRVK_PARAM_SUM, Orbek25Bytes::at(answer, 0) ? -revenue : revenue);
        break;
    }
    case LIBRVK_DT_DATE_TIME:
        output.push_back(new Utils::DateTimeProperty(LIBRVK_PARAM_DATE_TIME, getDateTime()));
        break;
    case LIBRVK_DT_SHIFT_STATE:
        getShiftState(output, true, true);
        break;
    case LIBRVK_DT_RECEIPT_STATE:
        getReceiptState(output, true);
        break;
    case LIBRVK_DT_SERIAL_NUMBER:
        output.push_back(new Utils::StringProperty(LIBRVK_PARAM_SERIAL_NUMBER, doGetSerialNumber()));
        break;
    case LIBRVK_DT_MODEL_INFO:
        getModelInfo(output);
        break;
    case LIBRVK_DT_RECEIPT_LINE_LENGTH:
        getReceiptLineLength(output);
        break;
    case LIBRVK_DT_ENVD_MODE: {
        // Bit 1 is inverted: flags 0x01 give mode on and enabled, 0x03 give mode on but not
        // enabled, and 0 gives mode off yet enabled.
        const int flags = Orbek25Bytes::at(getRegister(59, 0, 0), 0);
        output.push_back(new Utils::BoolProperty(LIBRVK_PARAM_ENVD_MODE, flags & 0x01));
        output.push_back(new Utils::BoolProperty(LIBRVK_PARAM_ENVD_MODE_ENABLED, !(flags & 0x02)));
        break;
    }
    case LIBRVK_DT_RECEIPT_TAX_SUM: {
        const int tax = intOf(input, T);
        // Register 61 is used only while a receipt is open. The kept sums are indexed by the
        // driver's tax type, whereas getReceiptTaxSum converts it to the device's number first.
        if (getReceiptType() != 0) {
            putMoney(output, LIBRVK_PARAM_SUM, getReceiptTaxSum(tax));
        } else {
            // The last closed receipt's (nothing kept for the tax: 0, kept from now on).
            putMoney(output, LIBRVK_PARAM_SUM, Utils::Number::fromDouble(m_receiptTaxSums[tax]));
        }
        break;
    }
    case LIBRVK_DT_CANCELLATION_COUNT_ALL: {
        // Adds the cancellation halves of four reads of register 65. The receipt types are already
        // in the register's numbering, so they bypass deviceReceiptType.
        unsigned long long count = 0;
        for (int receipt : CANCELLED_RECEIPT_TYPES)
            count += Orbek25Bytes::bcd(getRegister(65, receipt, 0), 5, 5);
        putCount(output, LIBRVK_PARAM_DOCUMENTS_COUNT, count);
        break;
    }
    case LIBRVK_DT_CANCELLATION_SUM_ALL: {
        Utils::Number sum(0);
        for (int receipt : CANCELLED_RECEIPT_TYPES)
            sum += Orbek25Bytes::money(getRegister(46, receipt, 0), 0, 7);
        putMoney(output, LIBRVK_PARAM_SUM, sum);
        break;
    }
    case LIBRVK_DT_POWER_SOURCE_STATE: {
        const CmdBuf answer = getRegister(38, intOf(input, LIBRVK_PARAM_POWER_SOURCE_TYPE), 0);
        // Bit 2 means printing is not possible, hence the negation: flags 0x05 report running on
        // battery, not charging and unable to print.
        const int flags = Orbek25Bytes::at(answer, 0);
        output.push_back(new Utils::BoolProperty(LIBRVK_PARAM_USE_BATTERY, flags & 0x01));
        output.push_back(new Utils::BoolProperty(LIBRVK_PARAM_BATTERY_CHARGING, flags & 0x02));
        output.push_back(new Utils::BoolProperty(LIBRVK_PARAM_CAN_PRINT_WHILE_ON_BATTERY, !(flags & 0x04)));
        putMoney(output, LIBRVK_PARAM_VOLTAGE, Orbek25Bytes::money(answer, 1, 2));
        // The charge occupies bytes 3 and 4, so a shorter answer leaves the property out
        // altogether; whoever reads the output must allow for its absence.
        if (answer.size() >= 5)
            putCount(output, LIBRVK_PARAM_BATTERY_CHARGE, Orbek25Bytes::bcd(answer, 3, 2));
        break;
    }
    case LIBRVK_DT_PRINTER_TEMPERATURE:
        output.push_back(new Utils::StringProperty(LIBRVK_PARAM_PRINTER_TEMPERATURE,
                                                   getRegister(39, 0, 0).asString(Utils::Encodings::UTF8)));
        break;
    case LIBRVK_DT_MAC_ADDRESS:
        output.push_back(new Utils::MACProperty(LIBRVK_PARAM_MAC_ADDRESS, doReadSettingAuto(2, 1, 87)));
        break;
    case LIBRVK_DT_DISCOUNT_AND_SURCHARGE_SUM: {
        // One answer carries both sums, the discount in bytes 0 to 5 and the surcharge in bytes 6
        // to 11, so a single read fills two outputs.
        const CmdBuf answer = getRegister(42, OrbekFiscalPrinter::deviceReceiptType(intOf(input, R)), 0);
        putMoney(output, LIBRVK_PARAM_DISCOUNT_SUM, Orbek25Bytes::money(answer, 0, 6));
        putMoney(output, LIBRVK_PARAM_SURCHARGE_SUM, Orbek25Bytes::money(answer, 6, 6));
        break;
    }
    case LIBRVK_DT_LK_USER_CODE:
        output.push_back(new Utils::StringProperty(LIBRVK_PARAM_LK_USER_CODE, doReadSettingAuto(19, 1, 14).asString(Utils::Encodings::UTF8)));
        break;
    case LIBRVK_DT_LAST_SENT_OFD_DOCUMENT_DATE_TIME:
        output.push_back(new Utils::DateTimeProperty(LIBRVK_PARAM_DATE_TIME, registerMoment(getRegister(57, 0, 0), 0)));
        break;
    case LIBRVK_DT_SHORT_STATUS: {
        // All three states come from byte 8 of one status answer. A value with bits 0x28 set
        // reports paper present and the cover open; the drawer bit is left to isDrawerOpened.
        const int flags = Orbek25Bytes::at(doStatusQuery(), 8);
        output.push_back(new Utils::BoolProperty(LIBRVK_PARAM_CASHDRAWER_OPENED, isDrawerOpened(flags)));
        output.push_back(new Utils::BoolProperty(LIBRVK_PARAM_RECEIPT_PAPER_PRESENT, flags & 0x08));
        output.push_back(new Utils::BoolProperty(LIBRVK_PARAM_COVER_OPENED, flags & 0x20));
        break;
    }
    case LIBRVK_DT_PICTURES_ARRAY_INFO:
        putCount(output, LIBRVK_PARAM_COUNT, static_cast<unsigned>(getPicturesCount()));
        break;
    default:
        throw driverError(LIBRVK_ERROR_NOT_SUPPORTED);
    }
}

void OrbekFiscalPrinter::unitVersion(int unitType, Utils::Properties &output)
{
    // Most cases only fill this string and share the push at the end. The configuration case
    // pushes two properties itself and returns, which keeps the version from being added twice.
    std::wstring version;
    switch (unitType) {
    case LIBRVK_UT_FIRMWARE: version = getUnitVersion(1); break;
    case LIBRVK_UT_TEMPLATES: version = getUnitVersion(160); break;
    case LIBRVK_UT_BOOT: version = getUnitVersion(3); break;
    case LIBRVK_UT_CONTROL_UNIT: {
        // Major and minor share one byte, a nibble each: 0x25 becomes "2.5".
        const int byte = Orbek25Bytes::at(getRegister(36, 0, 0), 0);
        version = Utils::StringUtils::format(L"%d.%d", byte >> 4, byte & 0x0F);
        break;
    }
    case LIBRVK_UT_CONFIGURATION: {
        // Pushed before the release is asked for, so the version is already in the output if that
        // second query throws.
        output.push_back(new Utils::StringProperty(LIBRVK_PARAM_UNIT_VERSION, getUnitVersion(145)));
        std::wstring release;
        try {
            release = getUnitVersionSimple(17);
        } catch (const Exception &e) {
            // Only a register that does not know unit 17 gets the default release "4"; any other
            // error reaches the caller.
            if (e.code() != LIBRVK_ERROR_INVALID_UNIT_TYPE)
                throw;
            release = L"4";
        }
        output.push_back(new Utils::StringProperty(LIBRVK_PARAM_UNIT_RELEASE_VERSION, release));
        return;
    }
    default:
        throw driverError(LIBRVK_ERROR_NOT_SUPPORTED);
    }
    output.push_back(new Utils::StringProperty(LIBRVK_PARAM_UNIT_VERSION, version));
}

}
