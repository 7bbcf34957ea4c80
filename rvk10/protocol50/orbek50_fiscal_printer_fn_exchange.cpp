// The fiscal storage query of the protocol 5.0 device, exchange: with the data operator and
// the marking service (its errors are read with the data operator's, in _fn_query), the marking mode and its check timings, the room left for a receipt,
// the sales notices and the dates of the verification-key updates.
#include "protocol50/orbek50_fiscal_printer.h"

#include "librvk10_constants.h"
#include "protocol50/orbek50_fields.h"
#include "protocol50/orbek50_fn_answer.h"
#include "protocol50/orbek50_fn_output.h"

namespace Rvk10::FiscalPrinter::Orbek {

namespace FnExchange {
namespace {

using Fields = Orbek50FiscalPrinter::Fields;

std::int64_t dateTimeAt(const Fields &fields, std::size_t index, bool ignoreSeconds)
{
    return Orbek50FiscalPrinter::convertDateTimeToUnix(Orbek50Fields::string(Orbek50FnAnswer::field(fields, index)),
                                                       ignoreSeconds);
}

// Pairs the ids with the answer's fields by position, starting at field 0, so the order of the
// list is what gives each number its meaning. Fields that are flags or come later are read by the
// callers themselves.
void numbers(const Fields &answer, Orbek50FnOutput &out, std::initializer_list<int> ids)
{
    std::size_t index = 0;
    for (int id : ids)
        out.integer(id, Orbek50FnAnswer::textNumber(answer, index++));
}

// Combines the storage's exchange status with the time of the last successful exchange, which
// comes from a separate query.
void ofdExchange(Orbek50FiscalPrinter &device, Orbek50FnOutput &out)
{
    const Orbek50FnAnswer answer(device.runFNCommand(0x20, Utils::CmdBuf(), -1));
    out.integer(LIBRVK_PARAM_OFD_EXCHANGE_STATUS, answer.byte(0));
    out.flag(LIBRVK_PARAM_OFD_MESSAGE_READ, answer.byte(1) != 0);
    out.integer(LIBRVK_PARAM_DOCUMENTS_COUNT, static_cast<std::uint32_t>(answer.integer(2, 2)));
    out.integer(LIBRVK_PARAM_DOCUMENT_NUMBER, static_cast<std::uint32_t>(answer.integer(4, 4)));
    out.dateTime(LIBRVK_PARAM_DATE_TIME, answer.dateTime(8, true));
    std::int64_t lastExchange = 0;
    try {
        lastExchange = dateTimeAt(device.queryFiscal('0', '8'), 1, false);
    } catch (const Utils::Exception &) {
        // The time is an addition: if its query or conversion fails, the parameter is left out and
        // the status already written still counts as a success.
        return;
    }
    out.dateTime(LIBRVK_PARAM_LAST_SUCCESSFUL_OKP, lastExchange);
}

// The marking state of '0' is required and its error reaches the caller; the check state of '1' is
// optional, and without it the three in-cash parameters are simply absent.
void markingMode(Orbek50FiscalPrinter &device, Orbek50FnOutput &out)
{
    const Fields state = device.queryFiscal('U', '0');
    numbers(state, out,
            {LIBRVK_PARAM_MARKING_MODE_CHECKING_STATUS, LIBRVK_PARAM_MARK_CHECKING_COUNT, LIBRVK_PARAM_MARK_SOLD_COUNT});
    // Only the value 1 counts as a notice begun; any other number gives false.
    out.flag(LIBRVK_PARAM_NOTICE_IS_BEGIN, Orbek50FnAnswer::textNumber(state, 3) == 1);
    out.integer(LIBRVK_PARAM_NOTICE_FREE_MEMORY, Orbek50FnAnswer::textNumber(state, 4));
    out.integer(LIBRVK_PARAM_NOTICE_COUNT, Orbek50FnAnswer::textNumber(state, 5));
    Fields inCash;
    try {
        inCash = device.queryFiscal('U', '1');
    } catch (const Utils::Exception &) {
        return;
    }
    numbers(inCash, out,
            {LIBRVK_PARAM_MARK_CHECKING_STATUS_IN_CASH, LIBRVK_PARAM_MARK_CHECKING_TYPE_IN_CASH,
             LIBRVK_PARAM_MARK_CHECKING_STAGE_IN_CASH});
}

void checkMarkTime(Orbek50FiscalPrinter &device, Orbek50FnOutput &out)
{
    const Fields answer = device.queryFiscal('U', '2');
    // The answer comes in two lengths, and a position means different things in them: field 1 is
    // the sending time among four fields but the full time among two. The size therefore has to be
    // tested before any field is named.
    if (answer.size() > 3)
        numbers(answer, out,
                {LIBRVK_PARAM_FN_CHECK_MARK_TIME, LIBRVK_PARAM_SENDING_MARK_TIME,
                 LIBRVK_PARAM_MARKING_SERVER_EXCHANGE_TIME, LIBRVK_PARAM_FULL_SENDING_MARK_TIME});
    else
        numbers(answer, out, {LIBRVK_PARAM_SENDING_MARK_TIME, LIBRVK_PARAM_FULL_SENDING_MARK_TIME});
}

// Reports the room left for a receipt from the first four bytes and, if the answer has eight, the
// room for marks from the next four. Both are raised by 2048, so a stored 1000 is reported as
// 3048.
void receiptSize(Orbek50FiscalPrinter &device, Orbek50FnOutput &out)
{
    const Orbek50FnAnswer answer(device.runFNCommand(0xA7, Utils::CmdBuf(), -1));
    if (answer.size() >= 8)
        out.integer(LIBRVK_PARAM_MARK_SIZE, static_cast<std::uint32_t>(answer.integer(4, 4) + 2048));
    // Less than one whole number is a format error. Nothing has been written by then, because the
    // mark size needs eight bytes.
    if (answer.size() < 4)
        throw Utils::Exception(LIBRVK_ERROR_FN_INVALID_FORMAT, std::wstring());
    out.integer(LIBRVK_PARAM_RECEIPT_SIZE, static_cast<std::uint32_t>(answer.integer(0, 4) + 2048));
}

void keysUpdateTimes(Orbek50FiscalPrinter &device, Orbek50FnOutput &out)
{
    const Fields answer = device.queryFiscal('0', '8');
    // Both dates are converted before either is written, so a field that can't be converted leaves
    // the output untouched.
    const std::int64_t attempt = dateTimeAt(answer, 0, true);
    const std::int64_t success = dateTimeAt(answer, 1, true);
    out.dateTime(LIBRVK_PARAM_LAST_ATTEMPTION_FNM_UPDATE_KEYS_DATE_TIME, attempt);
    out.dateTime(LIBRVK_PARAM_LAST_SUCCESS_FNM_UPDATE_KEYS_DATE_TIME, success);
}

}
}

// The last of the handlers that queryFNData tries; false from here makes it report the data type
// as unsupported.
bool Orbek50FiscalPrinter::queryFNExchange(int type, Orbek50FnOutput &out)
{
    using namespace FnExchange;
    switch (type) {
    case LIBRVK_FNDT_OFD_EXCHANGE_STATUS:
        ofdExchange(*this, out);
        return true;
    // The marking service's answer is text fields in the order count, date, document number, so
    // the date in the middle keeps it from going through numbers.
    case LIBRVK_FNDT_ISM_EXCHANGE_STATUS: {
        const Fields answer = queryFiscal('0', '6');
        out.integer(LIBRVK_PARAM_DOCUMENTS_COUNT, Orbek50FnAnswer::textNumber(answer, 0));
        out.dateTime(LIBRVK_PARAM_DATE_TIME, dateTimeAt(answer, 1, false));
        out.integer(LIBRVK_PARAM_DOCUMENT_NUMBER, Orbek50FnAnswer::textNumber(answer, 2));
        return true;
    }
    case LIBRVK_FNDT_MARKING_MODE_STATUS:
        markingMode(*this, out);
        return true;
    case LIBRVK_FNDT_CHECK_MARK_TIME:
        checkMarkTime(*this, out);
        return true;
    case LIBRVK_FNDT_RECEIPT_SIZE:
        receiptSize(*this, out);
        return true;
    case LIBRVK_FNDT_NOTIFICATION_STATUS:
        numbers(queryFiscal('U', '3'), out, {LIBRVK_PARAM_DOCUMENTS_COUNT, LIBRVK_PARAM_DOCUMENT_NUMBER});
        return true;
    case LIBRVK_FNDT_FNM_KEYS_UPDATE_DATE_TIME:
        keysUpdateTimes(*this, out);
        return true;
    default:
        return false;
    }
}

}
