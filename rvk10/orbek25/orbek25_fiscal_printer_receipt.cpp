// The fiscal receipt of a protocol 2.x register: opening it and registering its positions,
// with the limits of the register's packed-decimal fields checked before anything is sent.
#include <algorithm>

#include "librvk10_constants.h"
#include "fiscal_printer/fiscal_printer_error.h"
#include "orbek25/orbek25_fiscal_printer.h"
#include "utils/fn_array_property.h"
#include "utils/integer_property.h"
#include "utils/string_utils.h"
#include "utils/bool_property.h"
#include "utils/encodings.h"
#include "utils/exception.h"
#include "utils/number_utils.h"
#include "utils/property.h"

namespace Rvk10::FiscalPrinter::Orbek {

using Utils::CmdBuf;
using Utils::Exception;
using Utils::Number;

namespace {

// The largest sums and quantity the register's fields hold: 4294967295 kopecks, and
// 99999999 thousandths less the digits the register keeps for itself.
const Number MONEY_LIMIT(std::string("42949672.95"));
const Number QUANTITY_LIMIT(std::string("99999.999"));

constexpr int LAST_TAG_ID = 65536;
// How positions are sent: not known yet, one 0xE6 command each, or 0xEA … 0xEB with tags.
enum PositionCommandSet { Unknown = 0, SingleCommand = 1, Tagged = 2 };

void checkRange(const Number &value, const Number &min, const Number &max, int code)
{
    if (value.isNull() || value < min || value > max)
        throw Exception(code, std::wstring());
}

// `count` bytes of packed decimal holding floor(value × scale).
void putBcd(CmdBuf &command, int offset, int count, const Number &value, int scale)
{
    Utils::NumberUtils::int_to_bcd_bytes(command.data() + offset, count, (value * Number(scale)).floor().toUInt64());
}

void putBcdInt(CmdBuf &command, int offset, int count, unsigned long long value)
{
    Utils::NumberUtils::int_to_bcd_bytes(command.data() + offset, count, value);
}

bool isVat18Kind(int tax)
{
    return tax == LIBRVK_TAX_VAT18 || tax == LIBRVK_TAX_VAT118 || tax == LIBRVK_TAX_VAT20 || tax == LIBRVK_TAX_VAT120;
}

int intInput(const Utils::Properties &input, int id, int fallback)
{
    const Utils::Property *p = input.getLast(id);
    return p ? static_cast<int>(p->asInteger()) : fallback;
}

bool boolInput(const Utils::Properties &input, int id)
{
    const Utils::Property *p = input.getLast(id);
    return p && p->asBool();
}

// Marking code types: other, EGAIS 2.0, EGAIS 3.0.
enum MarkingType { MARKING_OTHER = 0, MARKING_EGAIS_20 = 1, MARKING_EGAIS_30 = 2 };

constexpr int TAG_BUYER_CONTACT = 1008;
constexpr int TAG_CASHIER = 1021;
constexpr int TAG_CASHIER_TAX_NUMBER = 1203;
constexpr int TAG_MARKING_PRODUCT_CODE = 1162;
constexpr int TAG_PAYMENT_OBJECT = 1212;
constexpr int TAG_PAYMENT_METHOD = 1214;
constexpr int TAG_AGENT_SIGN = 1222;
constexpr int TAG_EXCISE = 1229;

// The failed tag named in the output and the failure as a tag write error.
Exception tagWriteFailure(const Exception &e, int tag, Utils::Properties &output)
{
    output.push_back(new Utils::IntegerProperty(LIBRVK_PARAM_ERROR_TAG_NUMBER, static_cast<std::uint32_t>(tag)));
    const std::wstring cause = FiscalPrinterError(e).description();
    return Exception(LIBRVK_ERROR_FISCAL_PROPERTY_WRITE,
                     Utils::StringUtils::format(L"%ls %d (%ls)", L"Ошибка программирования реквизита", tag, cause.c_str()));
}

}

void OrbekFiscalPrinter::checkMoney(const Number &sum)
{
    checkSum(sum, 0, MONEY_LIMIT);
}

void OrbekFiscalPrinter::checkTaxSum(const Number &sum)
{
    checkRange(sum, 0, MONEY_LIMIT, LIBRVK_ERROR_INVALID_TAX_SUM);
}

void OrbekFiscalPrinter::checkQuantity(const Number &quantity)
{
    checkRange(quantity, 0, QUANTITY_LIMIT, LIBRVK_ERROR_INVALID_QUANTITY);
}

void OrbekFiscalPrinter::checkExciseSum(const Number &sum)
{
    checkRange(sum, 0, MONEY_LIMIT, LIBRVK_ERROR_INVALID_EXCISE_SUM);
}

bool OrbekFiscalPrinter::canPrintLongName() const
{
    return m_ffdVersion > 104 || (m_ffdVersion == 100 && m_ffdDate > 1490054399);
}

int OrbekFiscalPrinter::deviceTaxNumber(int taxType) const
{
    static const int plain[] = {3, 2, 6, 5, 1, 4, 3, 6};
    static const int alternative[] = {1, 2, 3, 4, 5, 6, 1, 3};
    if (taxType < 1 || taxType > 8)
        return 0;
    return (m_altTaxNumbering ? alternative : plain)[taxType - 1];
}

int OrbekFiscalPrinter::deviceReceiptType(int receiptType)
{
    switch (receiptType) {
    case LIBRVK_RT_SELL: case LIBRVK_RT_SELL_RETURN: case LIBRVK_RT_BUY: case LIBRVK_RT_BUY_RETURN:
    case LIBRVK_RT_SELL_CORRECTION: case LIBRVK_RT_SELL_RETURN_CORRECTION: case LIBRVK_RT_BUY_CORRECTION:
    case LIBRVK_RT_BUY_RETURN_CORRECTION:
        return receiptType;
    default:
        return 0;
    }
}

void OrbekFiscalPrinter::writeInputTag(const Utils::Property &tag)
{
    writeTagValue(tag.id(), tag.asArrayWithEncoding(getAttributesEncoding()), tag.isPrintable());
}

void OrbekFiscalPrinter::openReceipt(const Utils::Properties &input, Utils::Properties &output, const Utils::Properties &user)
{
    const int type = static_cast<int>(requiredInput(input, LIBRVK_PARAM_RECEIPT_TYPE).asInteger());
    const unsigned char ofdStatus[] = {0xA4, 0x20};
    try {
        query(CmdBuf(ofdStatus, 2), -1, 0);
    } catch (const Exception &) {
    }
    saveLastDocumentInJournalIfNeeded(false);
    writeUserAttributes(user);
    cacheDocumentNumber();
    for (int tag : {TAG_CASHIER, TAG_CASHIER_TAX_NUMBER})
        if (const Utils::Property *p = input.getLast(tag))
            writeTagValue(tag, p->asArrayWithEncoding(getAttributesEncoding()), true);
    openShiftForDocument(output);
    doPrintPreText();
    setMode(1);
    const unsigned char open[] = {0x92, static_cast<unsigned char>(boolInput(input, LIBRVK_PARAM_RECEIPT_ELECTRONICALLY) ? 0x04 : 0x00),
                                  static_cast<unsigned char>(deviceReceiptType(type))};
    query(CmdBuf(open, 3), 20000, 0);
    // The receipt is open: whatever fails now cancels it.
    try {
        updateFfdVersions(true);
        if (const Utils::Property *contact = input.getLast(TAG_BUYER_CONTACT)) {
            try {
                writeTagValue(TAG_BUYER_CONTACT, contact->asArrayWithEncoding(getAttributesEncoding()), true);
            } catch (const Exception &e) {
                throw tagWriteFailure(e, TAG_BUYER_CONTACT, output);
            }
        }
        for (const Utils::Property *p : input) {
            if (p->id() > LAST_TAG_ID || p->id() == TAG_BUYER_CONTACT)
                continue;
            if ((p->id() == 1055 || p->id() == 1057) && p->asInteger() == 0)
                continue;
            try {
                writeInputTag(*p);
            } catch (const Exception &e) {
                throw tagWriteFailure(e, p->id(), output);
            }
        }
    } catch (const Exception &) {
        try {
            doCancelReceipt();
        } catch (const Exception &) {
        }
        throw;
    }
    m_useVat18 = boolInput(input, LIBRVK_PARAM_USE_VAT18);
    m_vat18TaxSent = false;
}

void OrbekFiscalPrinter::registration(const Utils::Properties &input, Utils::Properties &output, const Utils::Properties &)
{
    const std::wstring name = requiredInput(input, LIBRVK_PARAM_COMMODITY_NAME).asString();
    const Number price = requiredInput(input, LIBRVK_PARAM_PRICE).asMoney();
    const Number quantity = requiredInput(input, LIBRVK_PARAM_QUANTITY).asNumber().round(3);
    const int taxType = static_cast<int>(requiredInput(input, LIBRVK_PARAM_TAX_TYPE).asInteger());
    updateFfdVersions(false);

    const Utils::Property *sumInput = input.getLast(LIBRVK_PARAM_POSITION_SUM);
    const Number positionSum = sumInput ? sumInput->asMoney() : (price * quantity).round(2);
    const int department = intInput(input, LIBRVK_PARAM_DEPARTMENT, 0);
    const Utils::Property *taxInput = input.getLast(LIBRVK_PARAM_TAX_SUM);
    Number taxSum = taxInput ? taxInput->asMoney() : Number(0);
    const bool checkSumFlag = boolInput(input, LIBRVK_PARAM_CHECK_SUM);
    const int paymentObject = intInput(input, TAG_PAYMENT_OBJECT, 0);
    const int paymentMethod = intInput(input, TAG_PAYMENT_METHOD, 0);
    const int taxMode = intInput(input, LIBRVK_PARAM_TAX_MODE, LIBRVK_TM_POSITION);
    const bool onlyTaxType = boolInput(input, LIBRVK_PARAM_USE_ONLY_TAX_TYPE);
    const bool piece = boolInput(input, LIBRVK_PARAM_COMMODITY_PIECE);
    if (taxMode != LIBRVK_TM_POSITION && taxMode != LIBRVK_TM_UNIT)
        throw Exception(LIBRVK_ERROR_INVALID_TAX_MODE, L"Недопустимое значение режима работы с налогом");

    // The informational discount goes only with a position sum within a kopeck of the
    // product's own rounding.
    const Number exact = (price * quantity).round(6);
    const Number rounded = exact.round(2);
    const Number kopeck(std::string("0.01"));
    const Number low = exact > rounded ? rounded : rounded - kopeck;
    const Number high = exact < rounded ? rounded : rounded + kopeck;
    Number discount(0);
    if (positionSum >= low && positionSum <= high) {
        const Utils::Property *discountInput = input.getLast(LIBRVK_PARAM_INFO_DISCOUNT_SUM);
        if (discountInput)
            discount = discountInput->asMoney();
    }

    checkMoney(price);
    checkMoney(positionSum);
    checkTaxSum(taxSum);
    checkSum(discount, -MONEY_LIMIT, MONEY_LIMIT);
    checkQuantity(quantity);
    const Utils::Property *excise = input.getLast(TAG_EXCISE);
    const Number exciseSum = excise ? excise->asMoney() : Number(0);
    if (excise)
        checkExciseSum(exciseSum);
    if ((taxType == LIBRVK_TAX_VAT0 || taxType == LIBRVK_TAX_NO) && taxSum == positionSum)
        taxSum = Number(0);

    const Utils::Property *markingCode = input.getLast(LIBRVK_PARAM_MARKING_CODE);
    const int markingType = intInput(input, LIBRVK_PARAM_MARKING_CODE_TYPE, MARKING_OTHER);
    if (markingCode) {
        if (input.getLast(TAG_MARKING_PRODUCT_CODE))
            throw Exception(LIBRVK_ERROR_MARKING_CODE_CONFLICT, L"Запрещена одновременная передача КМ и реквизита 1162");
        if (input.getLast(LIBRVK_PARAM_MARKING_CODE_TYPE) && (markingType < MARKING_OTHER || markingType > MARKING_EGAIS_30))
            throw Exception(LIBRVK_ERROR_INVALID_MARKING_CODE_TYPE, L"Некорректное значение типа кода маркировки");
    }

    Utils::Properties state;
    const int receiptType = getReceiptState(state, false);
    state.reset();
    if (receiptType == 0)
        throw Exception(LIBRVK_ERROR_DENIED_IN_CLOSED_RECEIPT, L"Документ закрыт - операция невозможна");

    const unsigned char beginPosition[] = {0xEA, 0x00, 0x01, 0x00};
    bool begun = false;
    if (m_positionCommandSet == Unknown) {
        try {
            query(CmdBuf(beginPosition, 4), -1, 0);
            m_positionCommandSet = Tagged;
            begun = true;
        } catch (const Exception &e) {
            if (e.code() != LIBRVK_ERROR_NOT_SUPPORTED)
                throw;
            m_positionCommandSet = SingleCommand;
        }
    }
    const std::string nameBytes = Utils::Encodings::to_char(name, Utils::Encodings::CP866);

    if (m_positionCommandSet == SingleCommand) {
        CmdBuf command(std::vector<unsigned char>(104, 0));
        command[0] = 0xE6;
        command[1] = checkSumFlag ? 0x00 : 0x02;
        std::copy_n(nameBytes.begin(), std::min<std::size_t>(nameBytes.size(), 64), command.data() + 2);
        putBcd(command, 66, 6, price, 100);
        putBcd(command, 72, 5, quantity, 1000);
        command[77] = 0x01;
        const Number difference = ((positionSum - price * quantity) * Number(100)).floor();
        command[78] = difference <= Number(0) ? 0x01 : 0x00;
        putBcd(command, 79, 6, difference.abs(), 1);
        putBcdInt(command, 85, 1, static_cast<unsigned>(deviceTaxNumber(taxType)));
        putBcdInt(command, 86, 1, static_cast<unsigned>(department));
        std::fill_n(command.data() + 87, 16, '0');
        query(command, 50000, 0);
        return;
    }

    if (!begun)
        query(CmdBuf(beginPosition, 4), -1, 0);
    for (const Utils::Property *p : input) {
        const int tag = p->id();
        if (tag > LAST_TAG_ID || tag == TAG_PAYMENT_OBJECT || tag == TAG_PAYMENT_METHOD || (tag == TAG_AGENT_SIGN && p->asInteger() == 0))
            continue;
        try {
            if (tag == TAG_EXCISE) {
                const Utils::IntegerProperty value(tag, static_cast<std::uint32_t>((exciseSum * Number(100)).floor().toUInt64()));
                writeTagValue(tag, value.asArray(), p->isPrintable());
            } else {
                writeInputTag(*p);
            }
        } catch (const Exception &e) {
            if (e.code() != LIBRVK_ERROR_INVALID_COMMAND_FORMAT) {
                output.push_back(new Utils::IntegerProperty(LIBRVK_PARAM_ERROR_TAG_NUMBER, static_cast<std::uint32_t>(tag)));
                throw;
            }
            throw tagWriteFailure(e, tag, output);
        }
    }
    if (m_useVat18 && isVat18Kind(taxType) && taxSum.isZero() && !m_vat18TaxSent)
        taxSum = calculateTaxSum(LIBRVK_TAX_VAT18, positionSum);
    if (markingCode) {
        const unsigned char typeByte = markingType == MARKING_EGAIS_20 ? 0x10 : markingType == MARKING_EGAIS_30 ? 0x20 : 0x00;
        const unsigned char head[] = {0xEF, 0x08, typeByte};
        const CmdBuf answer = query(CmdBuf(head, sizeof(head)) + markingCode->asArray(), -1, 0);
        output.push_back(new Utils::FNArrayProperty(TAG_MARKING_PRODUCT_CODE, answer.size() > 2 ? answer.mid(2, answer.size() - 2) : CmdBuf()));
    }
    const std::size_t nameLimit = canPrintLongName() ? 128 : 64;
    CmdBuf command(std::vector<unsigned char>(42, 0));
    command[0] = 0xEB;
    command[1] = static_cast<unsigned char>((checkSumFlag ? 0 : 0x02) | (taxMode == LIBRVK_TM_UNIT ? 0x04 : 0) |
                                            (onlyTaxType ? 0x08 : 0) | (piece ? 0x10 : 0));
    putBcd(command, 2, 7, price, 100);
    putBcd(command, 9, 5, quantity, 1000);
    putBcd(command, 14, 7, positionSum, 100);
    putBcdInt(command, 21, 1, static_cast<unsigned>(deviceTaxNumber(taxType)));
    putBcd(command, 22, 7, taxSum, 100);
    putBcdInt(command, 29, 1, static_cast<unsigned>(department));
    putBcdInt(command, 30, 1, static_cast<unsigned>(paymentObject));
    putBcdInt(command, 31, 1, static_cast<unsigned>(paymentMethod));
    command[32] = discount < Number(0) ? 0x01 : 0x00;
    putBcd(command, 33, 7, discount.abs(), 100);
    command.append(reinterpret_cast<const unsigned char *>(nameBytes.data()), std::min(nameBytes.size(), nameLimit));
    query(command, 50000, 0);
    if (m_useVat18 && isVat18Kind(taxType))
        m_vat18TaxSent = true;
}

}
