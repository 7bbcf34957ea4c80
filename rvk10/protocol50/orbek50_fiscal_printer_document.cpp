// The document life cycle of the protocol 5.0 device: receipts open, documents begin, end and
// cancel, shifts open, and a document whose printing was interrupted is completed before the
// next one begins.
#include "protocol50/orbek50_fiscal_printer.h"

#include "librvk10_constants.h"
#include "protocol50/orbek50_fields.h"
#include "services/orbek50_device_services.h"
#include "utils/bool_property.h"
#include "utils/encodings.h"
#include "utils/logger.h"
#include "utils/string_property.h"
#include "utils/no_required_param_exception.h"
#include "utils/property.h"
#include "utils/string_utils.h"

namespace Rvk10::FiscalPrinter::Orbek {

namespace {

// Translates the driver's receipt type into the code sent with the begin command: a sale is 1 and
// a sale correction is 12. An unlisted type gives 0.
int deviceDocumentCode(int receiptType)
{
    switch (receiptType) {
    case LIBRVK_RT_SELL:
        return 1;
    case LIBRVK_RT_SELL_RETURN:
        return 2;
    case LIBRVK_RT_BUY:
        return 3;
    case LIBRVK_RT_BUY_RETURN:
        return 4;
    case LIBRVK_RT_SELL_CORRECTION:
        return 12;
    case LIBRVK_RT_SELL_RETURN_CORRECTION:
        return 13;
    case LIBRVK_RT_BUY_CORRECTION:
        return 14;
    case LIBRVK_RT_BUY_RETURN_CORRECTION:
        return 15;
    default:
        return 0;
    }
}

// Runs a step and swallows the driver error it may raise.
template <typename Step>
void ignoringErrors(Step step)
{
    // Meant for clean-up inside a handler, where a second driver error must not replace the first.
    // Other kinds of exception still pass through.
    try {
        step();
    } catch (const Utils::Exception &) {
    }
}

}

Utils::CmdBuf Orbek50FiscalPrinter::doGetFNStatus()
{
    const Fields answer = queryFiscal('4', '0');
    return answer.empty() ? Utils::CmdBuf() : answer[0];
}

// Reads the document number from the last four bytes of the status, lowest byte first: 39 05 00 00
// in hexadecimal is 0x539, or 1337. Counting from the end means that the length of what precedes
// them does not matter. A status shorter than four bytes gives 0.
unsigned Orbek50FiscalPrinter::lastFNDocumentNumber()
{
    const Utils::CmdBuf status = doGetFNStatus();
    if (status.size() < 4)
        return 0;
    const std::size_t at = status.size() - 4;
    return static_cast<unsigned>(status[static_cast<int>(at)]) |
           (static_cast<unsigned>(status[static_cast<int>(at + 1)]) << 8) |
           (static_cast<unsigned>(status[static_cast<int>(at + 2)]) << 16) |
           (static_cast<unsigned>(status[static_cast<int>(at + 3)]) << 24);
}

// Takes the starting point that doCheckDocumentPrintResult and checkDocumentClosed compare with,
// so it has to run before the document is begun. A missing FN counts as number 0, and other errors
// are passed on.
void Orbek50FiscalPrinter::cacheDocumentNumber()
{
    try {
        cachedDocumentNumber = lastFNDocumentNumber();
    } catch (const Utils::Exception &error) {
        if (error.code() != LIBRVK_ERROR_FN_NOT_FOUND)
            throw;
        cachedDocumentNumber = 0;
    }
    Logger::instance()->info(FiscalPrinter::TAG, L"Записываем в кеш номер последнего открытого документа в ФН: %d",
                             cachedDocumentNumber);
}

Orbek50FiscalPrinter::Status Orbek50FiscalPrinter::doContinuePrintIfNeeded()
{
    return doContinuePrintIfNeeded(doGetStatusBytes());
}

// Completes a document left open by an interruption and returns the status that holds afterwards.
// finished becomes true only when this call got the document closed; it stays false when none was
// open or when the document was left alone.
Orbek50FiscalPrinter::Status Orbek50FiscalPrinter::doContinuePrintIfNeeded(const Status &status, bool *finished)
{
    if (finished)
        *finished = false;
    const unsigned type = status.documentCode();
    if (type == 0)
        return status;
    try {
        // Bit 0x02 marks a document still being formed. Anything but code 20 is returned
        // untouched, so a receipt in progress is neither closed nor cancelled here.
        if (status.documentFlags & 0x02) {
            // A document still being formed: only a non-fiscal one is dropped.
            if (type != 20)
                return status;
            queryFiscal('a', '1');
            const Status after = doGetStatusBytes();
            if (finished)
                *finished = !after.documentOpened();
            return after;
        }
        // The document's own options are preferred. The receiptElectronically member is only a
        // fallback, since it describes the receipt last opened through this object.
        const bool electronic = status.hasDocumentOptions ? (status.documentOptions & 0x01) != 0 : receiptElectronically;
        const int printedFlag = (status.hasDocumentOptions && (status.documentOptions & 0x01)) ? 0 : 1;
        // Paper output with deferred items gives 1 + 4 = 5. A document whose options say
        // electronic starts from 0 instead.
        const int endFlags = printedFlag + (hasPostDocumentItems() ? 4 : 0);
        if (status.receiptOpened()) {
            // doEndDocument adds the 4 for deferred items itself, so it is given printedFlag and
            // not endFlags.
            doEndDocument(electronic, false, printedFlag, false);
            correctionItemRecorded = false;
            paymentSums.clear();
        } else if (type == 5) {
            queryFiscal('c', '2', {Orbek50Fields::decimal(endFlags)});
        } else if (type == 6) {
            queryFiscal('c', 'B', {Orbek50Fields::decimal(endFlags)}, 0, 20000);
        } else if (type == 7 || type == 16) {
            queryFiscal('d', '2', {Orbek50Fields::decimal(endFlags)}, 0, 20000);
            // Completing one of these documents makes the cached attributes out of date, so they
            // are dropped. The branches for codes 5 and 6 keep them.
            resetCachedAttrubutes();
        } else if (type == 8) {
            queryFiscal('d', 'B', {Orbek50Fields::decimal(endFlags)}, 0, 20000);
            resetCachedAttrubutes();
        } else if (type == 11) {
            queryFiscal('e', '2', {Orbek50Fields::decimal(endFlags)}, 0, 10000);
            resetCachedAttrubutes();
        } else if (type == 20) {
            // Code 20 gets here only when it is past forming; one still being formed was dropped
            // above.
            doEndDocument(false, false, 0, false);
        } else {
            // Codes without a completing command are left open, and the caller gets the old status
            // with finished still false.
            return status;
        }
        const Status after = doGetStatusBytes();
        currentReceiptType = receiptTypeOfDocument(after.documentCode());
        // Only a document that really closed is put in the journal, and a non-fiscal one is left
        // out. The argument is true for code 6 alone.
        if (!after.documentOpened() && type != 20)
            saveLastDocumentInJournalIfNeeded(type == 6);
        if (finished)
            *finished = !after.documentOpened();
        return after;
    } catch (const Utils::Exception &error) {
        // A record missing from the journal does not undo the work on the device, so the status is
        // read again and decides the result. All other errors go to the caller.
        if (error.code() != LIBRVK_ERROR_RECORD_NOT_FOUND_IN_JOURNAL)
            throw;
        const Status after = doGetStatusBytes();
        if (finished)
            *finished = !after.documentOpened();
        return after;
    }
}

// Decides what a failed end command really means. It returns false if the document is recorded and
// only its printing is unfinished, true if it is closed, and otherwise throws. An open document
// that is still being formed, or a device with fatal flags, brings the original error back.
bool Orbek50FiscalPrinter::doCheckDocumentPrintResult(const Utils::Exception &error)
{
    const Status status = doGetStatusBytes();
    if (status.documentOpened()) {
        if (!(status.documentFlags & 0x02) && status.fatalFlags == 0)
            return false;
        throw Utils::Exception(error.code(), error.extendedCode(), error.description());
    }
    // After a lost connection the closed state alone proves nothing, so the FN number is compared.
    // With 41 cached, a current 41 means that the document was not recorded and is reported as
    // cancelled, while 42 means that it went through. This relies on cacheDocumentNumber having
    // run before.
    if (error.code() == LIBRVK_ERROR_NO_CONNECTION && lastFNDocumentNumber() <= cachedDocumentNumber)
        throw Utils::Exception(LIBRVK_ERROR_DOCUMENT_CANCELED, std::wstring());
    return true;
}

// Finishes any interrupted document, prints the deferred beginning, and only then sends the begin
// command. A caller may pass a status it already has to save a query; null makes the method read
// one.
void Orbek50FiscalPrinter::doBeginDocument(int documentCode, bool noDriverHeader, const Status *status, int flags,
                                           int taxationSystem)
{
    doContinuePrintIfNeeded(status ? *status : doGetStatusBytes());
    // Bit 0 marks an electronic document: nothing is printed for it and the 4 is not added. A
    // paper document with flags 2 and noDriverHeader false goes out with flags 6.
    if (!(flags & 0x01)) {
        printPreItemsFull();
        if (!noDriverHeader)
            flags |= 4;
    }
    queryFiscal('b', '1', {Orbek50Fields::decimal(documentCode), Orbek50Fields::decimal(flags), Orbek50Fields::decimal(taxationSystem)}, 0, 45000);
}

// Ends the document and then prints what was deferred to its end. On paper, base flags 1 with
// deferred items and add8 go out as 1 + 4 + 8 = 13.
void Orbek50FiscalPrinter::doEndDocument(bool electronically, bool add8, int baseFlags, bool postItems)
{
    if (!electronically && (hasPostDocumentItems() || postItems))
        baseFlags |= 4;
    if (add8)
        baseFlags |= 8;
    try {
        queryFiscal('b', '2', {Orbek50Fields::decimal(baseFlags)}, 0, 45000);
        // The items are printed after the end command. For an electronic document they are dropped
        // unprinted by the clearing below.
        if (!electronically)
            printPostItemsFull();
    } catch (const Utils::Exception &error) {
        // Cleared on failure too, so the items of this document do not turn up in the next one.
        clearDocumentLists();
        // The caller gets the clearer lack-of-cash error in place of the device's arithmetic one.
        if (error.code() == LIBRVK_ERROR_NEGATIVE_MATH_RESULT)
            throw Utils::Exception(LIBRVK_ERROR_NO_CASH, std::wstring());
        throw;
    }
    clearDocumentLists();
}

// Driver-side data is cleared before the device is asked, so the collected items are gone even if
// the cancel command fails. With ignoreClosed true, having no open receipt counts as success.
void Orbek50FiscalPrinter::doCancelDocument(bool ignoreClosed)
{
    receiptItems.clear();
    mergePositions = false;
    clearDocumentLists();
    const auto cancel = [this] {
        queryFiscal('a', '1');
        // The type is taken from a fresh status and not assumed, so the member follows what the
        // device reports after the cancel.
        currentReceiptType = receiptTypeOfDocument(doGetStatusBytes().documentCode());
        correctionItemRecorded = false;
    };
    if (!ignoreClosed) {
        // Every failure leaves as it is (a receipt task's cancel of a receipt left open fails
        // whenever none is): no handler to pass it on.
        cancel();
        return;
    }
    try {
        cancel();
    } catch (const Utils::Exception &error) {
        // Only the answer that the receipt is already closed is forgiven. The cancel step stopped
        // before resetting the flag, so that is done here.
        if (error.code() != LIBRVK_ERROR_DENIED_IN_CLOSED_RECEIPT)
            throw;
        correctionItemRecorded = false;
    }
}

// Opens a shift as a document of its own: begin, attributes, end, then the deferred printing.
// openReceipt also uses it for an automatic opening and passes null for everything optional, in
// which case no tags are written.
void Orbek50FiscalPrinter::doOpenShift(bool, bool postItems, bool electronically, const Status *status,
                                       const Utils::Property *additionalAttribute,
                                       const Utils::Property *additionalData, const Utils::Properties *input,
                                       Utils::Properties *output)
{
    if (settings().AutoTimeSync) {
        Logger::instance()->info(FiscalPrinter::TAG, L"Синхронизация времени ККТ и ПК...");
        try {
            doSyncTime();
        } catch (const Utils::Exception &error) {
            // An error that already has this code passes unchanged. Others are wrapped with their
            // extended code in hexadecimal: 21 appears as "(0015h)".
            if (error.code() == LIBRVK_ERROR_SYNC_TIME)
                throw;
            throw Utils::Exception(
                LIBRVK_ERROR_SYNC_TIME, error.extendedCode(),
                Utils::StringUtils::format(L"%ls (%04Xh)", L"Ошибка синхронизации времени", error.extendedCode()));
        }
    }
    checkMergePositionsSupport();
    receiptItems.clear();
    const Status before = status ? *status : doGetStatusBytes();
    bool finished = false;
    doContinuePrintIfNeeded(before, &finished);
    // If the interrupted document was itself a shift opening, completing it has opened the shift,
    // and another opening must not be sent. The code has to come from the earlier status, because
    // the new one no longer shows that document.
    if (finished && before.documentCode() == 5)
        return;
    cacheDocumentNumber();

    // Both flag values are worked out before anything is printed, since printPreItemsFull empties
    // the list of deferred items. A paper opening with such items begins with 4, an electronic one
    // with 5.
    const int beginFlags = (electronically ? 1 : 0) + (hasPreDocumentItems() ? 4 : 0);
    const int endFlags = (postItems || hasPostDocumentItems()) ? 4 : 0;
    if (!electronically)
        printPreItemsFull();
    queryFiscal('c', '1', {Orbek50Fields::decimal(beginFlags)});
    if (additionalAttribute)
        writeTagValue(1276, additionalAttribute->asArrayWithEncoding(getAttributesEncoding()), true);
    // Text is converted to the attribute encoding and bytes go as they are. A value of any other
    // type is skipped without an error.
    if (additionalData) {
        if (additionalData->type() == Utils::Property::String)
            writeTagValue(1277, additionalData->asArrayWithEncoding(getAttributesEncoding()), true);
        else if (additionalData->type() == Utils::Property::ByteArray)
            writeTagValue(1277, additionalData->asArray(), true);
    }
    if (input && output)
        writeFNTags(*input, *output);
    try {
        queryFiscal('c', '2', {Orbek50Fields::decimal(endFlags)});
        writeLastFiscalDocumentToJournalIgnoreError(false);
        if (!electronically)
            printPostItemsFull();
    } catch (const Utils::Exception &error) {
        // If the check returns at all, the shift is recorded and at most its printing is
        // incomplete, so the method goes on as after a success. If it throws, the open document is
        // cancelled and the error from the check is passed on, whatever the cancel itself does.
        try {
            doCheckDocumentPrintResult(error);
        } catch (const Utils::Exception &) {
            ignoringErrors([this] { doCancelDocument(true); });
            throw;
        }
        saveLastDocumentInJournalIfNeeded(false);
    }
    mergePositions = false;
}

// The outputs of the login go into a scratch list and are dropped, so they do not mix with those
// of the document.
void Orbek50FiscalPrinter::loginOperatorIfGiven(const Utils::Properties &input)
{
    try {
        Utils::Properties scratchOut;
        operatorLogin(input, scratchOut, Utils::Properties());
    } catch (const Utils::Exception &error) {
        // A document may begin without cashier data.
        if (error.code() != LIBRVK_ERROR_NO_REQUIRED_PARAM)
            throw;
    }
}

void Orbek50FiscalPrinter::openShift(const Utils::Properties &input, Utils::Properties &output, const Utils::Properties &)
{
    // The status is queried only when the setting is 2, and the reboot takes place only while the
    // shift is closed.
    if (settings().SilentReboot == 2 && !doGetStatusBytes().shiftOpened())
        doRebootWithWait();
    loginOperatorIfGiven(input);
    if (isCertification()) {
        std::wstring keyReport;
        doReportUpdateFnmKeys(keyReport);
        output.push_back(new Utils::StringProperty(LIBRVK_PARAM_TEXT, keyReport));
    }
    const Utils::Property *electronically = optionalInput(input, LIBRVK_PARAM_REPORT_ELECTRONICALLY);
    doOpenShift(false, false, electronically && electronically->asBool(), nullptr,
                optionalInput(input, LIBRVK_PARAM_ADDITIONAL_ATTRIBUTE), optionalInput(input, LIBRVK_PARAM_ADDITIONAL_DATA),
                &input, &output);
    // Reached only if the opening did not throw, so a failed one does not mark the session as
    // open.
    assistantCache()->setSessionOpened(true);
}

void Orbek50FiscalPrinter::openReceipt(const Utils::Properties &input, Utils::Properties &output,
                                       const Utils::Properties &user)
{
    const Utils::Property *tag1008 = optionalInput(input, 1008);
    const Utils::Property *tag1055 = optionalInput(input, 1055);
    const Utils::Property *tag1125 = optionalInput(input, 1125);
    const Utils::Property *typeParameter = optionalInput(input, LIBRVK_PARAM_RECEIPT_TYPE);
    const Utils::Property *electronicParameter = optionalInput(input, LIBRVK_PARAM_RECEIPT_ELECTRONICALLY);
    const Utils::Property *vat18 = optionalInput(input, LIBRVK_PARAM_USE_VAT18);
    const Utils::Property *merge = optionalInput(input, LIBRVK_PARAM_MERGE_POSITIONS);
    receiptItems.clear();
    mergePositions = merge && merge->asBool();

    // The status is the one after any interrupted document was completed, so the shift check
    // further down sees the present state.
    Status status = doContinuePrintIfNeeded();
    loginOperatorIfGiven(input);
    if (!typeParameter)
        throw Utils::NoRequiredParamException(LIBRVK_PARAM_RECEIPT_TYPE);
    if (input.isExists(LIBRVK_PARAM_MODE)) {
        // Virtual mode: only the size estimate of the receipt; the register is not asked.
        services().receiptOpened(input, output);
        return;
    }
    receiptElectronically = electronicParameter && electronicParameter->asBool();

    if (!status.shiftOpened()) {
        // The automatic shift is opened on paper even for an electronic receipt. The output flag
        // lets the caller learn that a shift was opened on the way.
        doOpenShift(false, false, false, &status, nullptr, nullptr, nullptr, nullptr);
        output.push_back(new Utils::BoolProperty(LIBRVK_PARAM_SHIFT_AUTO_OPENED, true));
    }
    // Must come after the automatic opening, which uses a document number itself. If the FN stood
    // at 41, the shift takes 42 and the receipt 43; with 42 cached, the difference that
    // checkDocumentClosed expects is 1.
    cacheDocumentNumber();

    int taxationSystem = tag1055 ? static_cast<int>(tag1055->asInteger()) : 0;
    if (taxationSystem == LIBRVK_TT_ENVD)
        throw Utils::Exception(LIBRVK_ERROR_INVALID_TAXATION_TYPE, std::wstring());
    if (taxationSystem == 0) {
        // The device's default (setting 50); without one a register that is not fiscal takes
        // the first system, a fiscal one needs it given.
        try {
            Utils::Properties setting;
            doReadSettingHigh(50, setting);
            const Utils::Property *value = setting.getLast(LIBRVK_PARAM_SETTING_VALUE);
            taxationSystem = value ? static_cast<int>(value->asInteger()) : 0;
            setting.reset();
        } catch (const Utils::Exception &error) {
            // These two errors are taken as the setting having no value, so the choice falls to
            // the rule below. Any other failure stops the receipt before it is begun.
            if (error.code() != LIBRVK_ERROR_INVALID_SCRIPT_NUMBER && error.code() != LIBRVK_ERROR_SCRIPTS_FAULT)
                throw;
            taxationSystem = 0;
        }
        if (taxationSystem == 0) {
            if (status.fiscal())
                throw Utils::Exception(LIBRVK_ERROR_INVALID_TAXATION_TYPE, std::wstring());
            taxationSystem = 1;
        }
    }

    try {
        writeUserAttributes(user);
    } catch (const Utils::Exception &error) {
        throw Utils::Exception(error.code(), error.extendedCode(), error.description());
    }

    // An electronic receipt sets 1 and the VAT option adds 2, so both together give 3.
    // doBeginDocument may add 4 on paper.
    const int beginFlags = (receiptElectronically ? 1 : 0) + (vat18 && vat18->asBool() ? 2 : 0);
    // Worked out before doBeginDocument, which prints the deferred items and so empties their
    // list.
    const bool noDriverHeader = !receiptElectronically && !hasPreDocumentItems();
    doBeginDocument(deviceDocumentCode(static_cast<int>(typeParameter->asInteger())), noDriverHeader, nullptr,
                    beginFlags, taxationSystem);
    // From here on a document is open on the device, so a driver error while writing tags or
    // reading the status cancels it before the error goes to the caller.
    try {
        if (tag1008)
            writeTagGuarded(1008, tag1008->asArrayWithEncoding(getAttributesEncoding()), tag1008->isPrintable(), output);
        if (tag1125 && tag1125->asBool()) {
            const unsigned char one = 0x01;
            writeTagGuarded(1125, Utils::CmdBuf(&one, 1), tag1125->isPrintable(), output);
        }
        // -1 stands for no time zone given. Tag 1011 is only remembered here and not written with
        // the other tags.
        receiptTimeZone = -1;
        for (const Utils::Property *property : input) {
            const int tag = property->id();
            // Ids outside 0 to 65535 cannot be tags, which are 16-bit numbers. Tags 1008 and 1125
            // were written above, and 1055 went out with the begin command.
            if (tag < 0 || tag >= 65536 || tag == 1008 || tag == 1055 || tag == 1125)
                continue;
            if (tag == 1011) {
                receiptTimeZone = static_cast<int>(property->asInteger());
                continue;
            }
            // A zero value of this tag is left out instead of being written as an attribute.
            if (tag == 1057 && property->asInteger() == 0)
                continue;
            writeTagGuarded(tag, property->asArrayWithEncoding(Utils::Encodings::CP866), property->isPrintable(),
                            output);
        }
        status = doGetStatusBytes();
    } catch (const Utils::Exception &) {
        ignoringErrors([this] { doCancelDocument(true); });
        throw;
    }
    // The per-receipt state is reset only once the device has accepted everything. A receipt that
    // failed to open leaves through the handler above.
    currentReceiptType = receiptTypeOfDocument(status.documentCode());
    correctionAcceptsItems = (status.documentFlags & 0x04) != 0;
    correctionItemRecorded = false;
    markingCodesRegistered = false;
    salesNoticeMarkPending = false;
    electronicPaymentInfo.clear();
    // What holds until the next registration (and the print geometry, until a settings change)
    // is kept from one receipt to the next.
    extendedDocumentReadState = -1;
    services().receiptOpened(input, output);
}

void Orbek50FiscalPrinter::cancelReceipt(const Utils::Properties &input, Utils::Properties &, const Utils::Properties &)
{
    // With false, a cancel when no receipt is open throws, and then the marking table and its flag
    // stay as they are.
    doCancelDocument(false);
    const Utils::Property *clearTable = optionalInput(input, LIBRVK_PARAM_CLEAR_MARKING_TABLE);
    // Clearing is the default: the table is kept only if the parameter is given and false. If no
    // codes were registered, the table is not touched.
    if (!(clearTable && !clearTable->asBool()) && markingCodesRegistered)
        setMarkingTable(MarkingTable());
    markingCodesRegistered = false;
}

void Orbek50FiscalPrinter::continuePrint(const Utils::Properties &, Utils::Properties &, const Utils::Properties &)
{
    doContinuePrintIfNeeded();
}

// Compares the FN number with the one cached before the document. With 41 cached, 42 means closed,
// 41 means not closed, and 43 is logged as an unknown state with both outputs false. A register
// that is not fiscal gets true for both without a comparison.
void Orbek50FiscalPrinter::checkDocumentClosed(const Utils::Properties &, Utils::Properties &output,
                                               const Utils::Properties &)
{
    const Status status = doGetStatusBytes();
    bool closed = true;
    bool printed = true;
    if (status.fiscal()) {
        const unsigned number = lastFNDocumentNumber();
        // The subtraction is unsigned, so a current number below the cached one wraps to a huge
        // value and also lands in the unknown state.
        const unsigned difference = number - cachedDocumentNumber;
        closed = difference == 1;
        // Closed is not enough for printed: bit 0x01 of the document flags must be clear as well.
        printed = difference == 1 && !(status.documentFlags & 0x01);
        if (difference > 1) {
            Logger::instance()->error(FiscalPrinter::TAG,
                                      cachedDocumentNumber != 0
                                          ? L"Неизвестное состояние документа"
                                          : L"Неизвестное состояние документа, кеш не инициализирован(вероятно, "
                                            L"открытие документа произошло в другом экземпляре драйвера)");
            Logger::instance()->error(FiscalPrinter::TAG,
                                      L"Текущий номер документа в ФН - %d, предыдущий номер документа в кеше - %d",
                                      number, cachedDocumentNumber);
        }
    }
    output.push_back(new Utils::BoolProperty(LIBRVK_PARAM_DOCUMENT_CLOSED, closed));
    output.push_back(new Utils::BoolProperty(LIBRVK_PARAM_DOCUMENT_PRINTED, printed));
}

void Orbek50FiscalPrinter::initMGM(const Utils::Properties &, Utils::Properties &, const Utils::Properties &)
{
    // Forgotten before the command is sent, so old registration data is not used afterwards even
    // if the exchange fails.
    forgetRegistrationData();
    queryFiscal('r', static_cast<char>(0x88));
}

void Orbek50FiscalPrinter::beginNonFiscalDocument(const Utils::Properties &, Utils::Properties &,
                                                  const Utils::Properties &)
{
    // Flags start at 0 and become 4 when items are waiting for the start of the document. The test
    // is made before the call prints them.
    doBeginDocument(20, !hasPreDocumentItems(), nullptr, 0, 0);
}

void Orbek50FiscalPrinter::endNonFiscalDocument(const Utils::Properties &input, Utils::Properties &,
                                                const Utils::Properties &)
{
    const Utils::Property *footer = optionalInput(input, LIBRVK_PARAM_PRINT_FOOTER);
    // The footer is on unless the parameter turns it off. It adds 8, so the end command gets 8, or
    // 12 if items are deferred to the end.
    doEndDocument(false, footer ? footer->asBool() : true, 0, false);
}

}
