// The data query of the protocol 5.0 device: the selectors of a data type mapped to device
// codes, the sums and counts of the device registers and shift counters, and the state read
// from the status; the device information branches are in orbek50_fiscal_printer_device_info.cpp.
#include "protocol50/orbek50_fiscal_printer.h"

#include "librvk10_constants.h"
#include "utils/encodings.h"
#include "protocol50/orbek50_fields.h"
#include "utils/bool_property.h"
#include "utils/date_time_property.h"
#include "utils/double_property.h"
#include "utils/integer_property.h"
#include "utils/no_required_param_exception.h"
#include "utils/property.h"
#include "utils/string_property.h"

namespace Rvk10::FiscalPrinter::Orbek {

namespace {

// Returns the exception instead of throwing it, so the throw stays visible at the place of use and
// the compiler knows that the branch ends there.
Utils::Exception dataError(int code)
{
    return Utils::Exception(code, std::wstring());
}

// The conversion to double happens only here, at the very end; any adding up is done in
// Utils::Number beforehand.
void addSum(Utils::Properties &output, const Utils::Number &sum)
{
    output.push_back(new Utils::DoubleProperty(LIBRVK_PARAM_SUM, sum.toDouble()));
}

// Each pair holds a bit position and the identifier of the property to output. Clear bits are
// reported too: flags of 0x05 with bits 0, 1 and 2 listed give true, false, true.
void addFlags(Utils::Properties &output, unsigned flags, const std::initializer_list<std::pair<int, int>> &bits)
{
    for (const auto &bit : bits)
        output.push_back(new Utils::BoolProperty(bit.second, (flags >> bit.first) & 1u));
}

}

// The result, 0 to 3, is used as one hexadecimal digit of a register address. Other receipt types,
// LIBRVK_RT_CLOSED among them, throw, so the branches that accept that type must not pass through
// here.
int Orbek50FiscalPrinter::receiptCodeOf(unsigned receiptType)
{
    switch (receiptType) {
    case LIBRVK_RT_SELL:
        return 0;
    case LIBRVK_RT_SELL_RETURN:
        return 1;
    case LIBRVK_RT_BUY:
        return 2;
    case LIBRVK_RT_BUY_RETURN:
        return 3;
    default:
        throw dataError(LIBRVK_ERROR_INVALID_RECEIPT_TYPE);
    }
}

// The two result ranges overlap, so a code means nothing without the payment type it came from: 1
// is cash as well as the second of the five further types. A caller has to test against
// LIBRVK_PT_OTHER to know which range applies.
int Orbek50FiscalPrinter::paymentCodeOf(unsigned paymentType)
{
    if (paymentType > LIBRVK_PT_10)
        throw dataError(LIBRVK_ERROR_INVALID_PAYMENT_TYPE);
    // Cash to other means: 1 to 5; the five further types: 0 to 4.
    return paymentType <= LIBRVK_PT_OTHER ? static_cast<int>(paymentType) + 1
                                          : static_cast<int>(paymentType - LIBRVK_PT_6);
}

// Department 0 and department 1 both give code 0, department 5 gives 4, and anything above 5 is
// refused.
int Orbek50FiscalPrinter::departmentCodeOf(unsigned department)
{
    if (department == 0)
        return 0;
    if (department > 5)
        throw dataError(LIBRVK_ERROR_INVALID_DEPARTMENT);
    return static_cast<int>(department) - 1;
}

// Data types are resolved in three stages: the switch below, then queryDeviceInfo, then the
// registers of the template. A type handled by an earlier stage never reaches a later one.
void Orbek50FiscalPrinter::queryDeviceData(const Utils::Properties &input, Utils::Properties &output,
                                           const Utils::Properties &)
{
    // Only the low 16 bits select the data type, so 0x10005 is treated as 5.
    const int type = static_cast<int>(requiredInput(input, LIBRVK_PARAM_DATA_TYPE).asInteger() & 0xFFFF);
    // Selectors are read on demand, so a missing parameter matters only to the data types that use
    // it.
    const auto selector = [&](int id) { return requiredInput(input, id).asInteger(); };
    switch (type) {
    case LIBRVK_DT_STATUS:
        doGetStatus(output);
        return;
    case LIBRVK_DT_CASH_SUM:
        // In the registers from 0x8000 to 0x8004 used here, the even addresses hold sums (cash,
        // paid in, paid out) and the odd ones hold the counts of cash-in and cash-out documents.
        addSum(output, doReadUserNumberWithScript(0x8000));
        return;
    case LIBRVK_DT_CASHIN_SUM:
        addSum(output, doReadUserNumberWithScript(0x8002));
        return;
    case LIBRVK_DT_CASHOUT_SUM:
        addSum(output, doReadUserNumberWithScript(0x8004));
        return;
    case LIBRVK_DT_CASHIN_COUNT:
    case LIBRVK_DT_CASHOUT_COUNT:
        output.push_back(new Utils::IntegerProperty(
            LIBRVK_PARAM_DOCUMENTS_COUNT,
            doReadUserNumberWithScript(type == LIBRVK_DT_CASHIN_COUNT ? 0x8001 : 0x8003).toUInt32()));
        return;
    case LIBRVK_DT_NON_NULLABLE_SUM:
        // Here the receipt code is the whole address, so the four sums lie at 0x0000 to 0x0003.
        addSum(output, doReadUserNumberWithScript(
                           static_cast<unsigned short>(receiptCodeOf(selector(LIBRVK_PARAM_RECEIPT_TYPE)))));
        return;
    case LIBRVK_DT_DEPARTMENT_SUM: {
        const unsigned receiptType = selector(LIBRVK_PARAM_RECEIPT_TYPE);
        const unsigned department = selector(LIBRVK_PARAM_DEPARTMENT);
        const int receipt = receiptCodeOf(receiptType);
        // The receipt takes the second hexadecimal digit from the right and the department the
        // last one: a sale return in department 3 gives 0x0200 + 0x10 + 2 = 0x0212.
        const int code = 0x0200 + 0x10 * receipt + departmentCodeOf(department);
        addSum(output, doReadUserNumberWithScript(static_cast<unsigned short>(code)));
        return;
    }
    case LIBRVK_DT_PAYMENT_SUM: {
        const unsigned receiptType = selector(LIBRVK_PARAM_RECEIPT_TYPE);
        const unsigned paymentType = selector(LIBRVK_PARAM_PAYMENT_TYPE);
        // Both codes are worked out before anything is read, so a bad selector is refused without
        // an exchange. With two bad selectors, the payment type is the one reported.
        const int payment = paymentCodeOf(paymentType);
        const int receipt = receiptCodeOf(receiptType);
        // The first five payment types come from the shift counters, where their codes 1 to 5 are
        // direct indexes because index 0 holds the receipt count. The others have registers of
        // their own: a purchase paid with LIBRVK_PT_10 is read from 0x0100 + 0x20 + 4 = 0x0124.
        if (paymentType <= LIBRVK_PT_OTHER)
            addSum(output, Orbek50Fields::numberAt(getShiftCounters(static_cast<int>(receiptType)),
                                                   static_cast<std::size_t>(payment)));
        else
            addSum(output, doReadUserNumberWithScript(static_cast<unsigned short>(0x0100 + 0x10 * receipt + payment)));
        return;
    }
    case LIBRVK_DT_RECEIPT_COUNT:
        output.push_back(new Utils::IntegerProperty(
            LIBRVK_PARAM_DOCUMENTS_COUNT,
            Orbek50Fields::unsignedAt(getShiftCounters(static_cast<int>(selector(LIBRVK_PARAM_RECEIPT_TYPE))), 0)));
        return;
    case LIBRVK_DT_CANCELLATION_COUNT_ALL:
        // The counters asked for with LIBRVK_RT_CLOSED describe cancellations: index 0 is their
        // count and index 1 their sum, which the next data type reads.
        output.push_back(new Utils::IntegerProperty(LIBRVK_PARAM_DOCUMENTS_COUNT,
                                                    Orbek50Fields::unsignedAt(getShiftCounters(LIBRVK_RT_CLOSED), 0)));
        return;
    case LIBRVK_DT_CANCELLATION_SUM_ALL:
        addSum(output, Orbek50Fields::numberAt(getShiftCounters(LIBRVK_RT_CLOSED), 1));
        return;
    case LIBRVK_DT_SHIFT_TOTALS: {
        const Fields counters = getShiftCounters(static_cast<int>(selector(LIBRVK_PARAM_RECEIPT_TYPE)));
        Utils::Number sum(0);
        // Starts at 1 to leave out the count at index 0: counters of 3, 100 and 50 give a total of
        // 150. With no sums in the answer the total stays 0.
        for (std::size_t i = 1; i < counters.size(); ++i)
            sum = sum + Orbek50Fields::numberAt(counters, i);
        addSum(output, sum);
        return;
    }
    case LIBRVK_DT_SHIFT_TAX_SUM:
    case LIBRVK_DT_RECEIPT_TAX_SUM: {
        Fields fields;
        std::string group;
        if (type == LIBRVK_DT_SHIFT_TAX_SUM) {
            const unsigned receiptType = selector(LIBRVK_PARAM_RECEIPT_TYPE);
            const unsigned taxType = selector(LIBRVK_PARAM_TAX_TYPE);
            // The command numbers receipt types from 1, one higher than receiptCodeOf, so a sale
            // is sent as "1" and a purchase return as "4".
            group = std::to_string(receiptCodeOf(receiptType) + 1);
            const int tax = driverTaxTypeToEcr(static_cast<int>(taxType));
            fields = queryFiscal('1', '5', {Orbek50Fields::text(group)});
            // The number of taxes is known only from the length of the answer, so this check has
            // to follow the query. Tax numbers count from 1: tax 3 needs at least three fields and
            // is read from index 2.
            if (fields.size() < static_cast<std::size_t>(tax))
                throw dataError(LIBRVK_ERROR_INVALID_TAX_TYPE);
            addSum(output, Orbek50Fields::numberAt(fields, static_cast<std::size_t>(tax - 1)));
        } else {
            const int tax = driverTaxTypeToEcr(static_cast<int>(selector(LIBRVK_PARAM_TAX_TYPE)));
            // The command takes no receipt type, so for the receipt's tax only the tax type is
            // required from the caller.
            fields = queryFiscal('1', '6');
            if (fields.size() < static_cast<std::size_t>(tax))
                throw dataError(LIBRVK_ERROR_INVALID_TAX_TYPE);
            addSum(output, Orbek50Fields::numberAt(fields, static_cast<std::size_t>(tax - 1)));
        }
        return;
    }
    case LIBRVK_DT_DATE_TIME:
        output.push_back(new Utils::DateTimeProperty(LIBRVK_PARAM_DATE_TIME, doGetDateTime(false)));
        return;
    case LIBRVK_DT_SHIFT_STATE: {
        const Status status = doGetStatusBytes();
        int shift = 0;
        // Null pointers mark the counters that are not wanted; only the shift number is needed
        // here, while the receipt state below asks for the other two.
        doGetCounters(&shift, nullptr, nullptr);
        int state = LIBRVK_SS_CLOSED;
        if (status.shiftOpened()) {
            const Fields opened = queryFiscal('1', '7');
            const std::int64_t openedAt =
                opened.empty() ? 0 : convertDateTimeToUnix(Orbek50Fields::string(opened[0]), false);
            // The reported time is the end of the shift's 24 hours, not its opening: 86400 seconds
            // are added to the opening time. For a closed shift the property is left out
            // altogether.
            output.push_back(new Utils::DateTimeProperty(LIBRVK_PARAM_DATE_TIME, openedAt + 86400));
            // Bit 0x08 of the state flags separates an expired shift from an open one. It is
            // looked at only while the shift is open, so a closed shift is never reported as
            // expired.
            state = (status.stateFlags & 0x08) ? LIBRVK_SS_EXPIRED : LIBRVK_SS_OPENED;
        }
        output.push_back(new Utils::IntegerProperty(LIBRVK_PARAM_SHIFT_STATE, state));
        output.push_back(new Utils::IntegerProperty(LIBRVK_PARAM_SHIFT_NUMBER, shift));
        return;
    }
    case LIBRVK_DT_RECEIPT_STATE: {
        const Status status = doGetStatusBytes();
        int document = 0;
        int receipt = 0;
        doGetCounters(nullptr, &document, &receipt);
        const Fields sums = queryFiscal('1', '3');
        output.push_back(
            new Utils::IntegerProperty(LIBRVK_PARAM_RECEIPT_TYPE, receiptTypeOfDocument(status.documentCode())));
        output.push_back(new Utils::IntegerProperty(LIBRVK_PARAM_RECEIPT_NUMBER, receipt));
        output.push_back(new Utils::IntegerProperty(LIBRVK_PARAM_DOCUMENT_NUMBER, document));
        // Bit 0x04 is the one that LIBRVK_DT_AVAILABLE_OPERATIONS reports as position adding.
        // While it is set, the receipt sum is taken from field 1, the same field as the remainder;
        // otherwise it comes from field 0.
        output.push_back(new Utils::DoubleProperty(
            LIBRVK_PARAM_RECEIPT_SUM, Orbek50Fields::numberAt(sums, (status.documentFlags & 0x04) ? 1 : 0).toDouble()));
        output.push_back(new Utils::DoubleProperty(LIBRVK_PARAM_REMAINDER, Orbek50Fields::numberAt(sums, 1).toDouble()));
        output.push_back(new Utils::DoubleProperty(LIBRVK_PARAM_CHANGE, Orbek50Fields::numberAt(sums, 2).toDouble()));
        return;
    }
    case LIBRVK_DT_SHORT_STATUS: {
        output.push_back(new Utils::BoolProperty(LIBRVK_PARAM_CASHDRAWER_OPENED, isDrawerOpened()));
        const std::uint64_t printer = doGetPrinterStatus();
        // This bit is set when paper is missing, hence the negation; the cover and near-end bits
        // below are used as they are.
        output.push_back(new Utils::BoolProperty(LIBRVK_PARAM_RECEIPT_PAPER_PRESENT, !(printer & (1ull << 2))));
        output.push_back(new Utils::BoolProperty(LIBRVK_PARAM_COVER_OPENED, (printer & (1ull << 1)) != 0));
        // Bit 32 lies outside a 32-bit integer, so both the status and the shifted constant must
        // be 64 bits wide.
        output.push_back(new Utils::BoolProperty(LIBRVK_PARAM_PAPER_NEAR_END, (printer & (1ull << 32)) != 0));
        return;
    }
    case LIBRVK_DT_FATAL_STATUS:
        // Bits 14 and 15 are not in the list, so they produce no property even when they are set.
        addFlags(output, doGetStatusBytes().fatalFlags,
                 {{0, LIBRVK_PARAM_NO_SERIAL_NUMBER},
                  {1, LIBRVK_PARAM_RTC_FAULT},
                  {2, LIBRVK_PARAM_SETTINGS_FAULT},
                  {3, LIBRVK_PARAM_COUNTERS_FAULT},
                  {4, LIBRVK_PARAM_USER_MEMORY_FAULT},
                  {5, LIBRVK_PARAM_SERVICE_COUNTERS_FAULT},
                  {6, LIBRVK_PARAM_ATTRIBUTES_FAULT},
                  {7, LIBRVK_PARAM_FN_FAULT},
                  {8, LIBRVK_PARAM_INVALID_FN},
                  {9, LIBRVK_PARAM_HARD_FAULT},
                  {10, LIBRVK_PARAM_MEMORY_MANAGER_FAULT},
                  {11, LIBRVK_PARAM_SCRIPTS_FAULT},
                  {12, LIBRVK_PARAM_WAIT_FOR_REBOOT},
                  {13, LIBRVK_PARAM_UNIVERSAL_COUNTERS_FAULT},
                  {16, LIBRVK_PARAM_COMMODITIES_TABLE_FAULT}});
        return;
    case LIBRVK_DT_PATTERN_PARAMETERS:
        // These descriptions come from patternParameters, the same object in which
        // queryPatternRegister looks up a register by its number.
        output.push_back(
            new Utils::StringProperty(LIBRVK_PARAM_PATTERN_REGISTERS, Utils::Encodings::to_wchar(patternParameters.registersDescriptionAsStr(), Utils::Encodings::UTF8)));
        output.push_back(new Utils::StringProperty(LIBRVK_PARAM_PATTERN_TAGS, Utils::Encodings::to_wchar(patternParameters.tagsDescriptionAsStr(), Utils::Encodings::UTF8)));
        output.push_back(
            new Utils::StringProperty(LIBRVK_PARAM_PATTERN_SETTINGS, Utils::Encodings::to_wchar(patternParameters.settingsDescriptionAsStr(), Utils::Encodings::UTF8)));
        return;
    case LIBRVK_DT_AVAILABLE_OPERATIONS:
        // These are the flags of the current document, taken from a fresh status read, which also
        // updates the assistant cache.
        addFlags(output, doGetStatusBytes().documentFlags,
                 {{0, LIBRVK_PARAM_AVAILABLE_CLOSING},
                  {1, LIBRVK_PARAM_AVAILABLE_CANCELLATION},
                  {2, LIBRVK_PARAM_AVAILABLE_POSITION_ADDING},
                  {3, LIBRVK_PARAM_AVAILABLE_PAYMENT},
                  {4, LIBRVK_PARAM_AVAILABLE_TOTAL},
                  {5, LIBRVK_PARAM_AVAILABLE_ATTRIBUTES_ADDING}});
        return;
    default:
        break;
    }
    // A true result means that the type was recognised and its output written; only then does the
    // template lookup stay unused.
    if (queryDeviceInfo(type, input, output))
        return;
    // The remaining data types are registers that the device's template describes.
    queryPatternRegister(static_cast<unsigned>(type), input, output);
}

// Builds the register address from the template's base address and the selectors it names, then
// reads it in the way the template's type demands. Whatever the type, the value is returned in
// LIBRVK_PARAM_SCRIPT_RESULT.
void Orbek50FiscalPrinter::queryPatternRegister(unsigned type, const Utils::Properties &input,
                                                Utils::Properties &output)
{
    Scripting::PatternRegister found;
    if (!patternParameters.getRegisterByNumber(type, found))
        throw dataError(LIBRVK_ERROR_NOT_SUPPORTED);
    unsigned code = found.getAddress();
    // Each slot may name one selector, and only the named ones are required from the caller. An
    // unused slot keeps the value 0 and leaves the base address as it is.
    for (unsigned slot = 0; slot < Scripting::PatternRegister::SubAddressSlots; ++slot) {
        int value = 0;
        switch (found.getSubAddress(slot)) {
        case Scripting::ppTypes::SA_RECEIPT:
            value = receiptCodeOf(requiredInput(input, LIBRVK_PARAM_RECEIPT_TYPE).asInteger());
            break;
        case Scripting::ppTypes::SA_PAYMENT:
            value = paymentCodeOf(requiredInput(input, LIBRVK_PARAM_PAYMENT_TYPE).asInteger());
            break;
        case Scripting::ppTypes::SA_DEPARTMENT:
            value = departmentCodeOf(requiredInput(input, LIBRVK_PARAM_DEPARTMENT).asInteger());
            break;
        default:
            break;
        }
        // Each slot fills four bits, slot 0 the lowest. With base 0x0200, department 3 in slot 0
        // and a sale return in slot 1, the address becomes 0x0200 | 0x02 | 0x10 = 0x0212. Since
        // the digits are joined by "or" and not added, the base must have zeros where a selector
        // goes.
        code |= static_cast<unsigned>(value) << (4 * slot);
    }
    // Addresses are 16 bits wide, so whatever lies above the lowest four hexadecimal digits is cut
    // off.
    const auto address = static_cast<unsigned short>(code & 0xFFFF);
    switch (found.getType()) {
    case Scripting::ppTypes::PR_INT:
        output.push_back(new Utils::IntegerProperty(LIBRVK_PARAM_SCRIPT_RESULT, doReadUserNumberWithScript(address).toUInt32()));
        return;
    case Scripting::ppTypes::PR_STRING:
        output.push_back(new Utils::StringProperty(LIBRVK_PARAM_SCRIPT_RESULT, doReadUserStringWithScript(address)));
        return;
    case Scripting::ppTypes::PR_DOUBLE:
        output.push_back(new Utils::DoubleProperty(LIBRVK_PARAM_SCRIPT_RESULT, doReadUserNumberWithScript(address).toDouble()));
        return;
    default:
        // Reached only after the selectors have been checked, so a wrong receipt, payment or
        // department is reported before an unknown register type.
        throw dataError(LIBRVK_ERROR_UNSUPPORTED_CAST);
    }
}

}
