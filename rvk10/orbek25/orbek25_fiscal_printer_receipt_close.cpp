// The fiscal receipt of a protocol 2.x register: its total, taxes, payments, closing and
// cancelling.
#include "librvk10_constants.h"
#include "orbek25/orbek25_fiscal_printer.h"
#include "utils/bool_property.h"
#include "utils/double_property.h"
#include "utils/integer_property.h"
#include "utils/string_property.h"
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
    // Reading the field's last byte first leaves it to the buffer's own index check to refuse a
    // short answer, before the raw pointer below is used. For from 5 and count 5 the byte touched
    // is number 9.
    answer[from + count - 1];
    return Utils::NumberUtils::bcd_bytes_to_int(answer.constData() + from, count);
}

// An absent parameter means cash. Types run from 0 to 9; because the value is unsigned, a negative
// input turns into a huge number and is refused by the same single comparison.
int paymentTypeOf(const Utils::Property *parameter)
{
    const std::uint32_t type = parameter ? parameter->asInteger() : static_cast<std::uint32_t>(LIBRVK_PT_CASH);
    if (type > 9)
        throw Exception(LIBRVK_ERROR_INVALID_PAYMENT_TYPE, L"Неверный вид оплаты");
    return static_cast<int>(type);
}

// A range test, so it relies on the correction receipt constants having neighbouring values, with
// no other receipt type between the two ends.
bool isCorrectionType(int type)
{
    return type >= LIBRVK_RT_SELL_CORRECTION && type <= LIBRVK_RT_BUY_RETURN_CORRECTION;
}

// The tag of a correction receipt's tax by tax type (1…8).
int correctionTaxTag(int taxType)
{
    // The 18 and 20 percent rates share tag 1102, and 118 and 120 share 1106, just as closeReceipt
    // copies the sums of the older rate to the newer one. A type not listed here throws before
    // anything is written.
    switch (taxType) {
    case LIBRVK_TAX_VAT10: return 1103;
    case LIBRVK_TAX_VAT118:
    case LIBRVK_TAX_VAT120: return 1106;
    case LIBRVK_TAX_VAT110: return 1107;
    case LIBRVK_TAX_VAT0: return 1104;
    case LIBRVK_TAX_NO: return 1105;
    case LIBRVK_TAX_VAT18:
    case LIBRVK_TAX_VAT20: return 1102;
    default: throw Exception(LIBRVK_ERROR_INVALID_TAX_TYPE, L"Недопустимый номер ставки налога");
    }
}

// An integer tag value of at least four bytes.
CmdBuf fourByteValue(std::uint32_t value)
{
    // A small value may come back from asArray in fewer bytes; zeros are then appended after it
    // until there are four. A longer array is left as it is.
    CmdBuf bytes = Utils::IntegerProperty(0, value).asArray();
    if (bytes.size() < 4)
        bytes.resize(4, 0);
    return bytes;
}

// A parameter list that frees what it holds.
struct OwnedProperties : Utils::Properties {
    // The destructor does the freeing, so the lists built in receiptTotal are released even when
    // registration throws.
    ~OwnedProperties() { reset(); }
};

}

// The register is asked anew on each call, so the answer follows its real state and costs an
// exchange.
bool OrbekFiscalPrinter::isCorrectionOpened()
{
    Utils::Properties state;
    const int type = getReceiptState(state, false);
    state.reset();
    return isCorrectionType(type);
}

Number OrbekFiscalPrinter::getReceiptTotal()
{
    // The first five bytes of this answer are the total in kopecks as ten BCD digits: 00 00 12 34
    // 56 reads as 123456 and gives 1234.56. The next five bytes hold the unpaid rest, which
    // closeReceipt reads.
    return Number(bcdField(getRegister(20, 0, 0), 0, 5)) / Number(100);
}

void OrbekFiscalPrinter::doCancelReceipt()
{
    const unsigned char cancel[] = {0x59};
    query(CmdBuf(cancel, 1), -1, 0);
    // Reached when the query has not thrown, so a failed cancel leaves the flag as it was.
    m_vat18TaxSent = false;
}

// Sums are in kopecks both ways. Either result pointer may be null, and then its part of the
// answer is not read; closeReceipt passes null for both, so a shorter answer does not fail there.
void OrbekFiscalPrinter::doPayment(unsigned long long sum, int paymentType, unsigned long long *remainder,
                                   unsigned long long *change)
{
    CmdBuf command(std::vector<unsigned char>(8, 0));
    command[0] = 0x99;
    // The device counts payment types from 1 while the library counts from 0, so type 0 is sent as
    // 01 and type 9 as BCD 10.
    Utils::NumberUtils::int_to_bcd_bytes(command.data() + 2, 1, static_cast<unsigned long long>(paymentType + 1));
    Utils::NumberUtils::int_to_bcd_bytes(command.data() + 3, 5, sum);
    const CmdBuf answer = query(command, -1, 0);
    // The answer carries the remainder in bytes 2 to 6 and the change in bytes 7 to 11.
    if (remainder)
        *remainder = bcdField(answer, 2, 5);
    if (change)
        *change = bcdField(answer, 7, 5);
}

unsigned long long OrbekFiscalPrinter::currentDocumentNumber()
{
    return deviceDocumentNumber();
}

void OrbekFiscalPrinter::receiptTotal(const Utils::Properties &input, Utils::Properties &, const Utils::Properties &user)
{
    const Utils::Property *sum = input.getLast(LIBRVK_PARAM_SUM);
    // Without a sum the call ends here, and the user attributes are not written either.
    if (!sum)
        return;
    const Number total = sum->asMoney();
    checkMoney(total);
    Number current = getReceiptTotal();
    // All three conditions must hold: nothing registered yet, a correction receipt, and a format
    // version up to 109. Otherwise a total above the registered sum is refused below.
    if (current.isZero() && isCorrectionOpened() && m_ffdVersion <= 109) {
        // An empty correction receipt of the older formats takes its total as one position.
        OwnedProperties position;
        position.push_back(new Utils::StringProperty(LIBRVK_PARAM_COMMODITY_NAME, std::wstring()));
        position.push_back(new Utils::DoubleProperty(LIBRVK_PARAM_PRICE, total.toDouble()));
        position.push_back(new Utils::DoubleProperty(LIBRVK_PARAM_QUANTITY, 1.0));
        position.push_back(new Utils::DoubleProperty(LIBRVK_PARAM_POSITION_SUM, total.toDouble()));
        position.push_back(new Utils::IntegerProperty(LIBRVK_PARAM_TAX_TYPE, LIBRVK_TAX_VAT0));
        position.push_back(new Utils::BoolProperty(LIBRVK_PARAM_USE_ONLY_TAX_TYPE, false));
        position.push_back(new Utils::DoubleProperty(LIBRVK_PARAM_TAX_SUM, 0.0));
        OwnedProperties positionOutput;
        registration(position, positionOutput, Utils::Properties());
        // The position has changed the receipt, so its total is read again; the discount must be
        // worked out from the new value, not from the earlier zero.
        current = getReceiptTotal();
        // 1104 is the tag that correctionTaxTag gives for LIBRVK_TAX_VAT0, the tax type the
        // position was registered with.
        writeTagValue(1104, CmdBuf(4), true);
    }
    // The total may lower the receipt but not raise it. With 100.00 registered, a total of 99.50
    // gives a discount of 0.50, while 101.00 gives -1.00 and is refused.
    const Number discount = current - total;
    if (discount < Number(0))
        throw Exception(LIBRVK_ERROR_DISCOUNT_DENIED, L"Невозможно начислить скидку/надбавку");
    // Written after the check, so a refused total sends no attributes, and before the zero test,
    // so they go out even when there is nothing to discount.
    writeUserAttributes(user);
    if (discount.isZero())
        return;
    CmdBuf command(std::vector<unsigned char>(10, 0));
    command[0] = 0x43;
    command[3] = 0x01;
    // The discount goes in kopecks in the last five bytes of the command: 0.50 becomes 50, sent as
    // 00 00 00 00 50.
    Utils::NumberUtils::int_to_bcd_bytes(command.data() + 5, 5, (discount * Number(100)).floor().toUInt64());
    query(command, -1, 0);
}

void OrbekFiscalPrinter::receiptTax(const Utils::Properties &input, Utils::Properties &, const Utils::Properties &)
{
    const int taxType = static_cast<int>(requiredInput(input, LIBRVK_PARAM_TAX_TYPE).asInteger());
    const Number taxSum = requiredInput(input, LIBRVK_PARAM_TAX_SUM).asMoney();
    checkTaxSum(taxSum);
    // A correction receipt takes the tax as a tag with the sum in kopecks, 12.34 being written as
    // 1234. Any other receipt takes it by a command that names the device's own tax number.
    if (isCorrectionOpened()) {
        const int tag = correctionTaxTag(taxType);
        writeTagValue(tag, fourByteValue(static_cast<std::uint32_t>((taxSum * Number(100)).floor().toUInt64())), true);
        return;
    }
    CmdBuf command(std::vector<unsigned char>(9, 0));
    command[0] = 0xB8;
    Utils::NumberUtils::int_to_bcd_bytes(command.data() + 3, 1, static_cast<unsigned long long>(deviceTaxNumber(taxType)));
    Utils::NumberUtils::int_to_bcd_bytes(command.data() + 4, 5, (taxSum * Number(100)).floor().toUInt64());
    query(command, -1, 0);
}

void OrbekFiscalPrinter::payment(const Utils::Properties &input, Utils::Properties &output, const Utils::Properties &user)
{
    const Number sum = requiredInput(input, LIBRVK_PARAM_PAYMENT_SUM).asMoney();
    // The payment type is required here, so the cash default of paymentTypeOf does not apply;
    // closeReceipt does rely on it.
    const int type = paymentTypeOf(&requiredInput(input, LIBRVK_PARAM_PAYMENT_TYPE));
    checkMoney(sum);
    // Comes after the checks of sum and type, so a rejected payment leaves no attributes behind.
    writeUserAttributes(user);
    unsigned long long remainder = 0;
    unsigned long long change = 0;
    doPayment((sum * Number(100)).floor().toUInt64(), type, &remainder, &change);
    // The device answers in kopecks and the caller gets currency units: a change of 250 becomes
    // 2.5.
    output.push_back(new Utils::DoubleProperty(LIBRVK_PARAM_CHANGE, static_cast<double>(change) / 100.0));
    output.push_back(new Utils::DoubleProperty(LIBRVK_PARAM_REMAINDER, static_cast<double>(remainder) / 100.0));
}

void OrbekFiscalPrinter::closeReceipt(const Utils::Properties &input, Utils::Properties &output,
                                      const Utils::Properties &user)
{
    // Checked before anything is sent, so a wrong payment type leaves the receipt untouched.
    const int type = paymentTypeOf(input.getLast(LIBRVK_PARAM_PAYMENT_TYPE));
    // The receipt's tax sums stay readable once it is closed.
    m_receiptTaxSums.clear();
    // A register that keeps no tax sums of its receipt still closes it.
    for (int tax : {LIBRVK_TAX_NO, LIBRVK_TAX_VAT0, LIBRVK_TAX_VAT18, LIBRVK_TAX_VAT118, LIBRVK_TAX_VAT10, LIBRVK_TAX_VAT110}) {
        try {
            m_receiptTaxSums[tax] = getReceiptTaxSum(tax).toDouble();
        } catch (const Exception &e) {
            // Only a lack of support counts as a zero sum. Any other failure stops the closing
            // while the receipt is still open.
            if (e.code() != LIBRVK_ERROR_NOT_SUPPORTED)
                throw;
            m_receiptTaxSums[tax] = 0.0;
        }
    }
    m_receiptTaxSums[LIBRVK_TAX_VAT20] = m_receiptTaxSums[LIBRVK_TAX_VAT18];
    m_receiptTaxSums[LIBRVK_TAX_VAT120] = m_receiptTaxSums[LIBRVK_TAX_VAT118];
    // The number the closing must move on: without it a lost answer could not be told from
    // a receipt left open. It is kept in the cache file too, for checkDocumentClosed.
    const unsigned long long before = currentDocumentNumber();
    try {
        // The local variable is enough for the check in this method, so a failure to write the
        // cache file must not stop the closing.
        storeDocumentNumber(before);
    } catch (const std::exception &) {
    }
    // Bytes 5 to 9 hold what is still unpaid, in kopecks. It is paid in full with the given type
    // before the closing command; a rest of zero sends no payment.
    const unsigned long long rest = bcdField(getRegister(20, 0, 0), 5, 5);
    if (rest != 0)
        doPayment(rest, type, nullptr, nullptr);
    writeUserAttributes(user);
    CmdBuf command(std::vector<unsigned char>(8, 0));
    command[0] = 0x4A;
    Utils::NumberUtils::int_to_bcd_bytes(command.data() + 2, 1, static_cast<unsigned long long>(type + 1));
    try {
        query(command, 45000, 0);
    } catch (const Exception &e) {
        // These three codes can also come back when the receipt was in fact closed and its answer
        // lost, so they are settled by the document number below. Other codes go straight to the
        // caller.
        if (e.code() != LIBRVK_ERROR_INVALID_MODE && e.code() != LIBRVK_ERROR_NO_CONNECTION &&
            e.code() != LIBRVK_ERROR_DENIED_IN_CLOSED_RECEIPT)
            throw;
        // Taken as done, the close says how it was found: the document made may be another
        // host's, on a register that other hosts use.
        if (currentDocumentNumber() > before) {
            output.push_back(new Utils::BoolProperty(LIBRVK_PARAM_DOCUMENT_CLOSED, true));
            return;
        }
        throw Exception(LIBRVK_ERROR_DOCUMENT_CANCELED, L"Документ был отменен");
    }
    writeLastFiscalDocumentToJournalIgnoreError(0);
    m_vat18TaxSent = false;
    doPrintPostText();
}

void OrbekFiscalPrinter::cancelReceipt(const Utils::Properties &, Utils::Properties &, const Utils::Properties &)
{
    // Noted before the lists are cleared, since it decides below whether the cliche is printed
    // after the cancel.
    const bool footer = !m_postItems.empty();
    // Both lists are dropped before the device is spoken to, so the items do not reach the next
    // document even if the cancel fails.
    m_preItems.clear();
    m_postItems.clear();
    setMode(1);
    doCancelReceipt();
    if (footer) {
        // The receipt is already cancelled at this point, so a failure to print the cliche is not
        // reported as a failed cancel.
        try {
            doPrintCliche();
        } catch (const Exception &) {
        }
    }
}

}
