// The fiscal receipt of a protocol 2.x register: its total, taxes, payments, closing and
// cancelling.
#include "librvk10_constants.h"
#include "orbek25/orbek25_fiscal_printer.h"
#include "utils/double_property.h"
#include "utils/exception.h"
#include "utils/number_utils.h"
#include "utils/property.h"

namespace Rvk10::FiscalPrinter::Orbek {

using Utils::CmdBuf;
using Utils::Exception;
using Utils::Number;

namespace {

// A BCD field of an answer; a short answer is the buffer's own failure.
unsigned long long bcdField(CmdBuf answer, int from, int count)
{
    answer[from + count - 1];
    return Utils::NumberUtils::bcd_bytes_to_int(answer.constData() + from, count);
}

int paymentTypeOf(const Utils::Property *parameter)
{
    const std::uint32_t type = parameter ? parameter->asInteger() : LIBRVK_PT_CASH;
    if (type > 9)
        throw Exception(LIBRVK_ERROR_INVALID_PAYMENT_TYPE, L"Неверный вид оплаты");
    return static_cast<int>(type);
}

bool isCorrectionType(int type)
{
    return type >= LIBRVK_RT_SELL_CORRECTION && type <= LIBRVK_RT_BUY_RETURN_CORRECTION;
}

// Correction receipts carry their totals and taxes in tags, which this device does not write
// yet: refused rather than left out of the document.
Exception correctionTagsNotSupported()
{
    return Exception(LIBRVK_ERROR_NOT_SUPPORTED, L"Запись реквизитов не поддерживается");
}

}

bool OrbekFiscalPrinter::isCorrectionOpened()
{
    Utils::Properties state;
    const int type = getReceiptState(state, false);
    state.reset();
    return isCorrectionType(type);
}

Number OrbekFiscalPrinter::getReceiptTotal()
{
    return Number(bcdField(getRegister(20, 0, 0), 0, 5)) / Number(100);
}

void OrbekFiscalPrinter::doCancelReceipt()
{
    const unsigned char cancel[] = {0x59};
    query(CmdBuf(cancel, 1), -1, 0);
    m_vat18TaxSent = false;
}

void OrbekFiscalPrinter::doPayment(unsigned long long sum, int paymentType, unsigned long long *remainder,
                                   unsigned long long *change)
{
    CmdBuf command(std::vector<unsigned char>(8, 0));
    command[0] = 0x99;
    Utils::NumberUtils::int_to_bcd_bytes(command.data() + 2, 1, static_cast<unsigned long long>(paymentType + 1));
    Utils::NumberUtils::int_to_bcd_bytes(command.data() + 3, 5, sum);
    const CmdBuf answer = query(command, -1, 0);
    if (remainder)
        *remainder = bcdField(answer, 2, 5);
    if (change)
        *change = bcdField(answer, 7, 5);
}

// The number of the register's last document: from the fiscal storage on a fiscal register,
// else from the receipt register.
unsigned long long OrbekFiscalPrinter::currentDocumentNumber()
{
    const CmdBuf status = doStatusQuery();
    if (status[8] & 0x01)
        return bcdField(getRegister(52, 0, 0), 0, 5);
    return bcdField(getRegister(19, 0, 0), 4, 4);
}

void OrbekFiscalPrinter::receiptTotal(const Utils::Properties &input, Utils::Properties &, const Utils::Properties &)
{
    const Utils::Property *sum = input.getLast(LIBRVK_PARAM_SUM);
    if (!sum)
        return;
    const Number total = sum->asMoney();
    checkMoney(total);
    const Number current = getReceiptTotal();
    if (current.isZero() && m_ffdVersion <= 109 && isCorrectionOpened())
        throw correctionTagsNotSupported();
    const Number discount = current - total;
    if (discount < Number(0))
        throw Exception(LIBRVK_ERROR_DISCOUNT_DENIED, L"Невозможно начислить скидку/надбавку");
    if (discount.isZero())
        return;
    CmdBuf command(std::vector<unsigned char>(10, 0));
    command[0] = 0x43;
    command[3] = 0x01;
    Utils::NumberUtils::int_to_bcd_bytes(command.data() + 5, 5, (discount * Number(100)).floor().toUInt64());
    query(command, -1, 0);
}

void OrbekFiscalPrinter::receiptTax(const Utils::Properties &input, Utils::Properties &, const Utils::Properties &)
{
    const int taxType = static_cast<int>(requiredInput(input, LIBRVK_PARAM_TAX_TYPE).asInteger());
    const Number taxSum = requiredInput(input, LIBRVK_PARAM_TAX_SUM).asMoney();
    checkTaxSum(taxSum);
    if (isCorrectionOpened())
        throw correctionTagsNotSupported();
    CmdBuf command(std::vector<unsigned char>(9, 0));
    command[0] = 0xB8;
    Utils::NumberUtils::int_to_bcd_bytes(command.data() + 3, 1, static_cast<unsigned long long>(deviceTaxNumber(taxType)));
    Utils::NumberUtils::int_to_bcd_bytes(command.data() + 4, 5, (taxSum * Number(100)).floor().toUInt64());
    query(command, -1, 0);
}

void OrbekFiscalPrinter::payment(const Utils::Properties &input, Utils::Properties &output, const Utils::Properties &)
{
    const Number sum = requiredInput(input, LIBRVK_PARAM_PAYMENT_SUM).asMoney();
    const int type = paymentTypeOf(&requiredInput(input, LIBRVK_PARAM_PAYMENT_TYPE));
    checkMoney(sum);
    unsigned long long remainder = 0;
    unsigned long long change = 0;
    doPayment((sum * Number(100)).floor().toUInt64(), type, &remainder, &change);
    output.push_back(new Utils::DoubleProperty(LIBRVK_PARAM_CHANGE, static_cast<double>(change) / 100.0));
    output.push_back(new Utils::DoubleProperty(LIBRVK_PARAM_REMAINDER, static_cast<double>(remainder) / 100.0));
}

void OrbekFiscalPrinter::closeReceipt(const Utils::Properties &input, Utils::Properties &, const Utils::Properties &)
{
    const int type = paymentTypeOf(input.getLast(LIBRVK_PARAM_PAYMENT_TYPE));
    // The number the closing must move on: without it a lost answer could not be told from
    // a receipt left open.
    const unsigned long long before = currentDocumentNumber();
    const unsigned long long rest = bcdField(getRegister(20, 0, 0), 5, 5);
    if (rest != 0)
        doPayment(rest, type, nullptr, nullptr);
    CmdBuf command(std::vector<unsigned char>(8, 0));
    command[0] = 0x4A;
    Utils::NumberUtils::int_to_bcd_bytes(command.data() + 2, 1, static_cast<unsigned long long>(type + 1));
    try {
        query(command, 45000, 0);
    } catch (const Exception &e) {
        if (e.code() != LIBRVK_ERROR_INVALID_MODE && e.code() != LIBRVK_ERROR_NO_CONNECTION &&
            e.code() != LIBRVK_ERROR_DENIED_IN_CLOSED_RECEIPT)
            throw;
        if (currentDocumentNumber() > before)
            return;
        throw Exception(LIBRVK_ERROR_DOCUMENT_CANCELED, L"Документ был отменен");
    }
    writeLastFiscalDocumentToJournalIgnoreError(0);
    m_vat18TaxSent = false;
}

void OrbekFiscalPrinter::cancelReceipt(const Utils::Properties &, Utils::Properties &, const Utils::Properties &)
{
    setMode(1);
    doCancelReceipt();
}

}
