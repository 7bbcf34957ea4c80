// The end of a receipt on the protocol 5.0 device: payments, receipt taxes, the total and the
// closing.
#include <json/value.h>

#include "protocol50/orbek50_fiscal_printer.h"
#include "protocol50/orbek50_json_settings.h"

#include "librvk10_constants.h"
#include "protocol50/orbek50_fields.h"
#include "services/orbek50_device_services.h"
#include "utils/bool_property.h"
#include "utils/cache_fields.h"
#include "utils/encodings.h"
#include "utils/no_required_param_exception.h"
#include "utils/property.h"
#include "utils/tlv.h"

namespace Rvk10::FiscalPrinter::Orbek {

namespace {

// Old and new rates of a pair share a tag, as VAT18 and VAT20 do with 1102. Types without a tag of
// their own get 1119, for which doTax builds a compound value.
int receiptTaxTag(int taxType)
{
    switch (taxType) {
    case LIBRVK_TAX_VAT18:
    case LIBRVK_TAX_VAT20:
        return 1102;
    case LIBRVK_TAX_VAT10:
        return 1103;
    case LIBRVK_TAX_VAT118:
    case LIBRVK_TAX_VAT120:
        return 1106;
    case LIBRVK_TAX_VAT110:
        return 1107;
    case LIBRVK_TAX_VAT0:
        return 1104;
    case LIBRVK_TAX_NO:
        return 1105;
    default:
        return 1119;
    }
}

// Relies on the payment constants running without foreign values from cash to LIBRVK_PT_10.
// LIBRVK_PT_ADD_INFO is no means of payment, and payment() deals with it before this check.
bool isPaymentType(int type)
{
    return type >= LIBRVK_PT_CASH && type <= LIBRVK_PT_10;
}

}

// Registers the total, rounded to two decimals. When the device refuses because of its mode, the
// status and the receipt sums are read to replace the general error with the actual reason.
void Orbek50FiscalPrinter::doTotal(const Utils::Number &sum)
{
    try {
        queryFiscal('b', 'C', {Orbek50Fields::text(sum.round(2).toString())});
    } catch (const Utils::Exception &error) {
        if (error.code() != LIBRVK_ERROR_INVALID_MODE)
            throw;
        const Status status = doGetStatusBytes();
        if (status.documentFlags & 0x10)
            throw;
        const Fields sums = queryFiscal('1', '3');
        const Utils::Number total = Orbek50Fields::numberAt(sums, 0);
        const Utils::Number rest = Orbek50Fields::numberAt(sums, 1);
        if (total.isZero() && rest.isZero())
            throw Utils::Exception(LIBRVK_ERROR_INVALID_TOTAL,
                                   L"Невозможно зарегистрировать итог - отсутствуют позиции в чеке");
        // With the total already registered, the unpaid rest tells the cases apart. A rest equal
        // to the total means that nothing has been paid yet; a total of 100 with a rest of 60
        // means that 40 has been.
        if (status.documentFlags & 0x08) {
            if (total == rest)
                throw Utils::Exception(LIBRVK_ERROR_INVALID_TOTAL, L"Итог уже зарегистрирован");
            if (total > rest)
                throw Utils::Exception(LIBRVK_ERROR_INVALID_TOTAL,
                                       L"Невозможно зарегистрировать итог - в чеке имеется зарегистрированная оплата");
        }
        // No reason was found, so the device's first error goes on unchanged, despite the queries
        // made in between.
        throw;
    }
}

void Orbek50FiscalPrinter::doPayment(const Utils::Number &sum, int paymentType)
{
    Fields fields;
    if (paymentType >= LIBRVK_PT_6 && paymentType <= LIBRVK_PT_10) {
        // The caption settings have to stand in the same order as the payment types: the first
        // belongs to LIBRVK_PT_6, and LIBRVK_PT_8 reads the one two places after it.
        const std::wstring caption = jsonSettingText(SETTING_USER_PAYMENT_1 + paymentType - LIBRVK_PT_6);
        fields.push_back(Orbek50Fields::text(Utils::Encodings::to_char(caption, Utils::Encodings::UTF8)));
    } else {
        fields.push_back(Orbek50Fields::text(std::to_string(paymentType)));
    }
    fields.push_back(Orbek50Fields::text(sum.round(2).toString()));
    if (paymentType >= LIBRVK_PT_6 && paymentType <= LIBRVK_PT_10)
        fields.push_back(Orbek50Fields::text(std::to_string(paymentType - 4)));
    try {
        queryFiscal('b', 'D', fields);
    } catch (const Utils::Exception &error) {
        // A refusal because of the mode has a clear cause when the unpaid rest is zero: the
        // receipt is paid in full. With a rest left, the device's own error is kept.
        if (error.code() == LIBRVK_ERROR_INVALID_MODE && Orbek50Fields::numberAt(queryFiscal('1', '3'), 1).isZero())
            throw Utils::Exception(LIBRVK_ERROR_PAID_NOT_REQUIRED, std::wstring());
        throw;
    }
    // Counted after the device has accepted the payment, so a refused one leaves no trace.
    // Payments of one type add up, and closeReceipt uses these sums to decide about the cash
    // drawer.
    paymentSums[paymentType] += sum.round(2);
}

void Orbek50FiscalPrinter::doTax(int taxType, const Utils::Number &sum)
{
    checkTaxSum(sum);
    // This has to come before the choice of the tag, since receiptTaxTag gives 1119 for any number
    // it does not know.
    if (taxType < LIBRVK_TAX_VAT18 || taxType > LIBRVK_TAX_VAT122)
        throw Utils::Exception(LIBRVK_ERROR_INVALID_TAX_TYPE, std::wstring());
    const int tag = receiptTaxTag(taxType);
    Utils::CmdBuf value = moneyNumber(sum);
    // Tag 1119 holds two nested records, the device's code of the rate in 1199 and the sum in
    // 1120. The other tags carry the bare sum.
    if (tag == 1119) {
        const unsigned char code = static_cast<unsigned char>(driverTaxTypeToEcr(taxType));
        value = Utils::TLV(1199, Utils::CmdBuf(&code, 1)).encode();
        value.append(Utils::TLV(1120, moneyNumber(sum)).encode());
    }
    writeTagValue(tag, value, true);
}

void Orbek50FiscalPrinter::payment(const Utils::Properties &input, Utils::Properties &output,
                                   const Utils::Properties &user)
{
    // Positions still in the buffer have to reach the device before the payment that covers them.
    if (mergingOn())
        registrationItemsFromBuffer();
    const Utils::Number sum = requiredInput(input, LIBRVK_PARAM_PAYMENT_SUM).asMoney();
    const int type = static_cast<int>(requiredInput(input, LIBRVK_PARAM_PAYMENT_TYPE).asInteger());
    // Details of an electronic payment are not a payment. They are collected here as one 1235
    // block per call, and closeReceipt writes them all together inside tag 1234.
    if (type == LIBRVK_PT_ADD_INFO) {
        if (input.isExists(LIBRVK_PARAM_MODE)) {
            services().paymentAdded(input, output);
            return;
        }
        const Utils::Property &method = requiredInput(input, LIBRVK_PARAM_ELECTRONICALLY_PAYMENT_METHOD);
        const Utils::Property &id = requiredInput(input, LIBRVK_PARAM_ELECTRONICALLY_ID);
        const Utils::Property *info = optionalInput(input, LIBRVK_PARAM_ELECTRONICALLY_ADD_INFO);
        const unsigned char methodByte = static_cast<unsigned char>(method.asInteger());
        Utils::CmdBuf block = Utils::TLV(1082, moneyNumber(sum)).encode();
        block.append(Utils::TLV(1236, Utils::CmdBuf(&methodByte, 1)).encode());
        block.append(Utils::TLV(1237, id.asArrayWithEncoding(Utils::Encodings::CP866)).encode());
        if (info)
            block.append(Utils::TLV(1238, info->asArrayWithEncoding(Utils::Encodings::CP866)).encode());
        electronicPaymentInfo.append(Utils::TLV(1235, block).encode());
        return;
    }
    // An ordinary payment given with this parameter ends here: it is neither checked nor sent, and
    // paymentSums stays as it was.
    if (input.isExists(LIBRVK_PARAM_MODE))
        return;
    if (!isPaymentType(type))
        throw Utils::Exception(LIBRVK_ERROR_INVALID_PAYMENT_TYPE, std::wstring());
    checkSum(sum);
    addTimeZoneToSalesNoticeIfNeeded();
    // A correction receipt that takes no items needs its total before the first payment. Flag 0x08
    // shows that the total is registered; if it is not, the sum recorded for the correction serves
    // as the total, and without a recorded one the caller gets an error.
    if (isCorrectionReceiptOpened() && !correctionAcceptsItems) {
        const Status status = doGetStatusBytes();
        if (!(status.documentFlags & 0x08)) {
            if (!correctionItemRecorded)
                throw Utils::Exception(LIBRVK_ERROR_TOTAL_REQUIRED, std::wstring());
            doTotal(correctionItemSum);
        }
    }
    try {
        // A failure is thrown anew as a plain Utils::Exception with the code, the extended code
        // and the description.
        writeUserAttributes(user);
    } catch (const Utils::Exception &error) {
        throw Utils::Exception(error.code(), error.extendedCode(), error.description());
    }
    doPayment(sum, type);
}

void Orbek50FiscalPrinter::receiptTotal(const Utils::Properties &input, Utils::Properties &,
                                        const Utils::Properties &user)
{
    if (mergingOn())
        registrationItemsFromBuffer();
    const Utils::Property *sumParameter = optionalInput(input, LIBRVK_PARAM_SUM);
    // Without a sum the call does no more than send the buffered positions.
    if (!sumParameter)
        return;
    const Utils::Number sum = sumParameter->asMoney();
    checkSum(sum);
    addTimeZoneToSalesNoticeIfNeeded();
    try {
        writeUserAttributes(user);
    } catch (const Utils::Exception &error) {
        throw Utils::Exception(error.code(), error.extendedCode(), error.description());
    }
    doTotal(sum);
}

void Orbek50FiscalPrinter::receiptTax(const Utils::Properties &input, Utils::Properties &, const Utils::Properties &)
{
    const int type = static_cast<int>(requiredInput(input, LIBRVK_PARAM_TAX_TYPE).asInteger());
    const Utils::Number sum = requiredInput(input, LIBRVK_PARAM_TAX_SUM).asMoney();
    checkSum(sum);
    addTimeZoneToSalesNoticeIfNeeded();
    doTax(type, sum);
}

// Pays what is still owed, writes the last attributes, ends the document and resets the state kept
// for the receipt. A failure on the way does not settle the matter, so the catch block finds out
// whether the document was closed after all.
void Orbek50FiscalPrinter::closeReceipt(const Utils::Properties &input, Utils::Properties &output,
                                        const Utils::Properties &user)
{
    const Status status = doContinuePrintIfNeeded();
    if (!status.receiptOpened())
        throw Utils::Exception(LIBRVK_ERROR_DENIED_IN_CLOSED_RECEIPT, std::wstring());
    if (mergingOn())
        registrationItemsFromBuffer();
    const Utils::Property *typeParameter = optionalInput(input, LIBRVK_PARAM_PAYMENT_TYPE);
    // This type is used for the part of the total that the earlier payments left open.
    const int closingType = typeParameter ? static_cast<int>(typeParameter->asInteger()) : LIBRVK_PT_CASH;
    if (!isPaymentType(closingType))
        throw Utils::Exception(LIBRVK_ERROR_INVALID_PAYMENT_TYPE, std::wstring());

    // Taken before the close, because the drawer is dealt with when the receipt has already ended.
    const bool correction = isCorrectionReceiptOpened();
    auto openDrawerIfWanted = [&] {
        if (readJsonSetting(SETTING_OPEN_DRAWER_ON_CLOSE).asInt() == 0 || correction)
            return;
        const auto cash = paymentSums.find(LIBRVK_PT_CASH);
        // An empty paymentSums does not count as cashless, so the drawer still opens then. A card
        // payment alone, or one beside a cash sum of zero, does count, and the setting below can
        // keep the drawer shut.
        const bool noCash = !paymentSums.empty() && (cash == paymentSums.end() || cash->second.isZero());
        if (noCash && readJsonSetting(SETTING_NOT_OPEN_DRAWER_NONCASH).asInt() != 0)
            return;
        doOpenDrawer(0);
    };
    try {
        cacheDocumentNumber();
        addTimeZoneToSalesNoticeIfNeeded();
        const Fields sums = queryFiscal('1', '3');
        const Utils::Number total = Orbek50Fields::numberAt(sums, 0);
        const Utils::Number rest = Orbek50Fields::numberAt(sums, 1);
        if (correction && !correctionAcceptsItems) {
            // No total yet, so it is registered here: the recorded sum, which is then paid in
            // full, or zero when nothing was recorded. The value of rest was read before these
            // commands and does not reflect them.
            if (total.isZero()) {
                if (correctionItemRecorded) {
                    doTotal(correctionItemSum);
                    doPayment(correctionItemSum, closingType);
                } else {
                    doTotal(Utils::Number(0));
                }
            }
            if (!rest.isZero())
                doPayment(rest, closingType);
        } else if (!rest.isZero()) {
            // With a total of 100 and 60 paid, the remaining 40 is paid with the closing type.
            doPayment(rest, closingType);
        }
        // The collected blocks belong to this document and have to be written before it ends.
        if (!electronicPaymentInfo.empty())
            writeTagValue(1234, electronicPaymentInfo, true);
        writeUserAttributes(user);
        // Bit 0 of the options reported by the device decides when they are present; otherwise the
        // driver's own receiptElectronically does. The status was read before the close, while the
        // receipt was still open.
        const bool electronic =
            status.hasDocumentOptions ? (status.documentOptions & 0x01) != 0 : receiptElectronically;
        doEndDocument(electronic, false, 0, false);
        writeLastFiscalDocumentToJournalIgnoreError(false);
        // Must stay ahead of the clearing of paymentSums, from which the drawer decision is made.
        openDrawerIfWanted();
        // Read back from the device after the close, not assumed to be zero; the marking table
        // below is cleared on its word.
        currentReceiptType = receiptTypeOfDocument(doGetStatusBytes().documentCode());
        correctionItemRecorded = false;
        paymentSums.clear();
        electronicPaymentInfo.clear();
        if (electronic && !cacheFileName().empty()) {
            // A missing or non-integer counter starts at 1.
            const Json::Value count = Utils::getCacheField(cacheFileName(), Utils::CACHE_ELECTRONIC_RECEIPTS_COUNT);
            Utils::setCacheField(cacheFileName(), Utils::CACHE_ELECTRONIC_RECEIPTS_COUNT, count.isInt() ? count.asInt() + 1 : 1);
        }
        if (services().nonFiscalMode() && !cacheFileName().empty())
            Utils::setCacheField(cacheFileName(), Utils::CACHE_NON_FISCAL_MODE_IS_USED, true);
    } catch (const Utils::Exception &error) {
        // These two errors go to the caller as they are, without a check of the document's fate.
        if (error.code() == LIBRVK_ERROR_DENIED_IN_CLOSED_RECEIPT || error.code() == LIBRVK_ERROR_MINIPOS_MODE_FR_DISABLED)
            throw;
        // Found closed after its failure, the close says so: the register's last document, taken
        // for the receipt, may be another host's on a register that other hosts use.
        if (doCheckDocumentPrintResult(error))
            output.push_back(new Utils::BoolProperty(LIBRVK_PARAM_DOCUMENT_CLOSED, true));
        writeLastFiscalDocumentToJournalIgnoreError(false);
        // The fate of the receipt is already settled here, so a drawer failure must not turn the
        // result into an error.
        try {
            openDrawerIfWanted();
        } catch (const Utils::Exception &) {
        }
    }
    // The marking codes belong to the receipt that has ended. While currentReceiptType is non-zero
    // they are kept.
    if (markingCodesRegistered && currentReceiptType == 0) {
        setMarkingTable(MarkingTable());
        markingCodesRegistered = false;
    }
}

}
