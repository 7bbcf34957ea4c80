// Reports and cash documents of the protocol 5.0 device.
#include "protocol50/orbek50_fiscal_printer.h"

#include <memory>

#include "librvk10_constants.h"
#include "protocol50/orbek50_fields.h"
#include "services/journal.h"
#include "utils/bool_property.h"
#include "utils/encodings.h"
#include "utils/no_required_param_exception.h"
#include "utils/property.h"
#include "utils/logger.h"
#include "utils/time_utils.h"
#include "utils/tlv.h"
#include "transports/orbek50_low_transport.h"
#include "transports/protocol_models.h"

namespace Rvk10::FiscalPrinter::Orbek {

// Finishes an interrupted printout before sending the command, so the new report does not start on
// top of the old one. The device's answer is dropped: success means that neither call threw.
void Orbek50FiscalPrinter::reportSingleCommand(char group, char command, const Fields &fields, int timeout)
{
    doContinuePrintIfNeeded();
    queryFiscal(group, command, fields, 0, timeout);
}

// Makes the shift-closing or the exchange-status document in two commands: a begin, after which
// the tags are written, and an end that completes it. The two try blocks differ because a failed
// end may still have produced the document, which has to be found out before an error is reported.
void Orbek50FiscalPrinter::reportFiscal(const Utils::Properties &input, bool closeShift)
{
    // The document code that the device status shows for a report of this kind still being
    // finished: 6 for closing a shift, 11 for the exchange status.
    const unsigned pendingType = closeShift ? 6 : 11;
    const char group = closeShift ? 'c' : 'e';
    const Utils::Property *electronicParameter = optionalInput(input, LIBRVK_PARAM_REPORT_ELECTRONICALLY);
    const Utils::Property *attribute = optionalInput(input, LIBRVK_PARAM_ADDITIONAL_ATTRIBUTE);
    const Utils::Property *data = optionalInput(input, LIBRVK_PARAM_ADDITIONAL_DATA);
    try {
        // The status is taken before printing is continued, since its document code tells which
        // document was pending. If that was this same report and it has now been finished, the
        // request counts as done and no second document is made. For example, a repeated shift
        // closing that finds code 6 only completes the earlier one.
        const Status before = doGetStatusBytes();
        bool finished = false;
        doContinuePrintIfNeeded(before, &finished);
        if (finished && before.documentCode() == pendingType) {
            clearDocumentLists();
            return;
        }
        cacheDocumentNumber();
        const bool electronic = electronicParameter && electronicParameter->asBool();
        // Bit 0 asks for an electronic document and bit 2 announces items queued to print before
        // it: an electronic report with such items sends 1 + 4 = 5.
        const int beginFlags = (electronic ? 1 : 0) + (hasPreDocumentItems() ? 4 : 0);
        if (!electronic)
            printPreItemsFull();
        queryFiscal(group, closeShift ? 'A' : '1', {Orbek50Fields::decimal(beginFlags)}, 0, closeShift ? 30000 : -1);
        // Tags can be written only between the begin and end commands. Closing a shift uses 1278
        // and 1279, the exchange status 1280 and 1281.
        if (attribute)
            writeTagValue(closeShift ? 1278 : 1280, attribute->asArrayWithEncoding(getAttributesEncoding()), true);
        // Text is converted to the attribute encoding, while a byte array goes to the device as
        // given. Additional data of another type is left out without an error.
        if (data && data->type() == Utils::Property::String)
            writeTagValue(closeShift ? 1279 : 1281, data->asArrayWithEncoding(getAttributesEncoding()), true);
        else if (data && data->type() == Utils::Property::ByteArray)
            writeTagValue(closeShift ? 1279 : 1281, data->asArray(), true);
        // writeFNTags needs somewhere to put its output, but this report returns nothing to the
        // caller, so the list is thrown away.
        Utils::Properties scratch;
        writeFNTags(input, scratch);
    } catch (const Utils::Exception &) {
        // The queued items belong to this document. They are dropped on failure too, or they would
        // be printed with the next one.
        clearDocumentLists();
        throw;
    }
    const int endFlags = hasPostDocumentItems() ? 4 : 0;
    try {
        // The end command may take long: up to 10 minutes is allowed for closing a shift and 1
        // minute for the exchange status.
        queryFiscal(group, closeShift ? 'B' : '2', {Orbek50Fields::decimal(endFlags)}, 0, closeShift ? 600000 : 60000);
        // Journalled as soon as the end command succeeds, before the trailing items are printed,
        // so a printing error there cannot keep the document out of the journal.
        writeLastFiscalDocumentToJournalIgnoreError(closeShift);
        if (!(electronicParameter && electronicParameter->asBool()))
            printPostItemsFull();
        if (closeShift)
            assistantCache()->setSessionOpened(false);
    } catch (const Utils::Exception &error) {
        clearDocumentLists();
        try {
            // Returns normally when the document turns out to be complete despite the error, and
            // the method then carries on to the journal. If it throws, the document is cancelled
            // and that new exception, not the one from the end command, reaches the caller.
            doCheckDocumentPrintResult(error);
        } catch (const Utils::Exception &) {
            try {
                doCancelDocument(true);
            } catch (const Utils::Exception &) {
            }
            throw;
        }
        writeLastFiscalDocumentToJournalIgnoreError(closeShift);
    }
    clearDocumentLists();
    // Reached only after a closing that went through both commands or was confirmed by the check
    // above. The early return for a continued document skips it.
    if (closeShift && settings().SilentReboot == 1)
        doRebootWithWait();
}

// Documents kept in the host's documents journal, printed again by the register: each sent
// whole between its beginning and its end, in pieces the register takes.
void Orbek50FiscalPrinter::printJournalDocuments(const Utils::Properties &input, bool byShifts)
{
    // Both ends of the range are required. The same pair means shift numbers or document numbers,
    // depending on byShifts.
    const unsigned first = static_cast<unsigned>(
        requiredInput(input, byShifts ? LIBRVK_PARAM_SHIFT_NUMBER : LIBRVK_PARAM_DOCUMENT_NUMBER).asInteger());
    const unsigned last = static_cast<unsigned>(
        requiredInput(input, byShifts ? LIBRVK_PARAM_SHIFT_NUMBER_END : LIBRVK_PARAM_DOCUMENT_NUMBER_END).asInteger());
    std::unique_ptr<Journal::IJournal> journal(Journal::IJournal::get(settings()));
    // Numbers are looked up together with the serial of the fiscal storage now in the register, as
    // the same number can occur under another storage.
    const std::wstring serial = doGetFNSerial();
    const std::vector<Utils::CmdBuf> documents = byShifts ? journal->getDocumentsByShifts(serial, first, last)
                                                          : journal->getDocumentsByNumbers(serial, first, last);
    // Checked before the first print command, so an empty range leaves the printer untouched.
    if (documents.empty())
        throw Utils::Exception(LIBRVK_ERROR_NO_DOCUMENTS_FOUND_IN_JOURNAL, std::wstring());
    constexpr std::size_t PIECE = 256;
    for (std::size_t i = 0; i < documents.size(); ++i) {
        // The flag is "0" for the first document and "4" for those after it; the closing command
        // below uses "0" for the last and "4" before it. Three documents therefore begin with 0,
        // 4, 4 and end with 4, 4, 0, and a single one has "0" at both ends.
        queryFiscal('R', 'A', {Orbek50Fields::text("1"), Orbek50Fields::text(i == 0 ? "0" : "4")}, 0, -1);
        const Utils::CmdBuf &document = documents[i];
        // A document of 600 bytes goes out in three pieces, starting at offsets 0, 256 and 512. An
        // empty document sends no piece, only its beginning and end.
        for (std::size_t at = 0; at < document.size(); at += PIECE)
            queryFiscal('R', 'B', {document.mid(at, PIECE)}, 0, 30000);
        queryFiscal('R', 'C', {Orbek50Fields::text(i + 1 == documents.size() ? "0" : "4")}, 0, -1);
    }
}

// Dispatches on the report type. Reports that need several steps have their own case; the rest are
// looked up in the table below the switch. A missing type is refused before the operator is logged
// in.
void Orbek50FiscalPrinter::report(const Utils::Properties &input, Utils::Properties &, const Utils::Properties &)
{
    const Utils::Property &typeParameter = requiredInput(input, LIBRVK_PARAM_REPORT_TYPE);
    loginOperatorIfGiven(input);
    switch (static_cast<int>(typeParameter.asInteger())) {
    case LIBRVK_RT_CLOSE_SHIFT:
        reportFiscal(input, true);
        return;
    case LIBRVK_RT_OFD_EXCHANGE_STATUS:
        reportFiscal(input, false);
        return;
    case LIBRVK_RT_X:
        doBeginDocument(20, !hasPreDocumentItems(), nullptr, 0, 0);
        try {
            // The report itself is printed by user script 1004 inside a document opened here. If
            // the script or the ending fails, the document is cancelled and the original error is
            // rethrown; a failure of the cancelling is swallowed so that it cannot hide that
            // error.
            doRunUserScript("1004", Utils::CmdBuf(), 30000);
            doEndDocument(false, false, 0, false);
        } catch (const Utils::Exception &) {
            try {
                doCancelDocument(true);
            } catch (const Utils::Exception &) {
            }
            throw;
        }
        return;
    case LIBRVK_RT_FN_DOC_BY_NUMBER: {
        const std::wstring number = requiredInput(input, LIBRVK_PARAM_DOCUMENT_NUMBER).asString();
        reportSingleCommand('e', '3', {Orbek50Fields::text(Utils::Encodings::to_char(number, Utils::Encodings::UTF8))},
                            -1);
        return;
    }
    case LIBRVK_RT_DEPARTMENTS:
        // Unlike the X report, no document is opened around this script, so pending printing has
        // to be finished here explicitly.
        doContinuePrintIfNeeded();
        doRunUserScript("1005", Utils::CmdBuf(), 120000);
        return;
    case LIBRVK_RT_JOURNAL_DOCUMENT_BY_NUMBERS:
    case LIBRVK_RT_JOURNAL_DOCUMENT_BY_SHIFTS:
        printJournalDocuments(input, typeParameter.asInteger() == LIBRVK_RT_JOURNAL_DOCUMENT_BY_SHIFTS);
        return;
    default:
        break;
    }
    // The reports that are one device command.
    struct SingleCommand {
        int type;
        char group, command;
        // Null sends the command with no field at all, which differs from sending the field "0".
        const char *argument;
        int timeout;
    };
    static const SingleCommand singleCommands[] = {
        {LIBRVK_RT_LAST_DOCUMENT, 'e', '4', "0", -1},    {LIBRVK_RT_KKT_DEMO, 'r', 'a', nullptr, 60000},
        {LIBRVK_RT_KKT_INFO, 'r', 'b', nullptr, 60000},   {LIBRVK_RT_OFD_TEST, 'r', 'c', "0", 600000},
        {LIBRVK_RT_FN_REGISTRATIONS, 'e', '6', "0", -1}, {LIBRVK_RT_CLOSE_SHIFT_REPORTS, 'e', '5', nullptr, 60000},
        {LIBRVK_RT_CLICHE_PICTURES, 'C', '4', nullptr, 10000},
    };
    for (const SingleCommand &report : singleCommands) {
        if (report.type == static_cast<int>(typeParameter.asInteger())) {
            reportSingleCommand(report.group, report.command,
                                report.argument ? Fields{Orbek50Fields::text(report.argument)} : Fields{},
                                report.timeout);
            return;
        }
    }
    // Neither the switch nor the table knows the type. The operator may already have been logged
    // in by then.
    throw Utils::Exception(LIBRVK_ERROR_NOT_SUPPORTED, std::wstring());
}

// Shared body of cash income and outcome, which differ only in the tag handed to the script.
// Failures up to and including the script reach the caller; errors from ending the document and
// from the drawer do not, since the script has already run.
void Orbek50FiscalPrinter::cashDocument(int tag, const Utils::Properties &input, Utils::Properties &output)
{
    const Utils::Property &sum = requiredInput(input, LIBRVK_PARAM_SUM);
    // Checked before anything is sent, so a bad sum neither opens a shift nor begins a document.
    checkSum(sum.asMoney());
    loginOperatorIfGiven(input);
    const Utils::Property *electronicParameter = optionalInput(input, LIBRVK_PARAM_DOCUMENT_ELECTRONICALLY);
    const bool electronic = electronicParameter && electronicParameter->asBool();
    Status status = doContinuePrintIfNeeded();
    // A closed shift is opened on the way, and the caller learns of it through the output flag,
    // which is added only after the opening succeeded.
    if (!status.shiftOpened()) {
        doOpenShift(false, false, electronic, &status, nullptr, nullptr, nullptr, nullptr);
        output.push_back(new Utils::BoolProperty(LIBRVK_PARAM_SHIFT_AUTO_OPENED, true));
    }
    doBeginDocument(20, !hasPreDocumentItems(), nullptr, electronic ? 5 : 0, 0);
    const std::string amount = Utils::Encodings::to_char(sum.asString(), Utils::Encodings::UTF8);
    try {
        // The sum travels as text inside a TLV whose tag gives the direction: 1 for income, 2 for
        // outcome.
        doRunUserScript("1003", Utils::TLV(static_cast<std::uint16_t>(tag), Orbek50Fields::text(amount)).encode(), -1);
    } catch (const Utils::Exception &error) {
        try {
            doCancelDocument(true);
        } catch (const Utils::Exception &) {
        }
        // The script reports taking out more than the register holds as a negative result of its
        // arithmetic. The caller gets the clearer "no cash" error instead.
        if (error.code() == LIBRVK_ERROR_NEGATIVE_MATH_RESULT)
            throw Utils::Exception(LIBRVK_ERROR_NO_CASH, std::wstring());
        throw;
    }
    try {
        doEndDocument(electronic, false, 0, false);
    } catch (const Utils::Exception &) {
        try {
            // Cancels only if the device still shows bit 0x02 in its document flags. If the status
            // cannot be read, nothing more is attempted.
            if (doGetStatusBytes().documentFlags & 0x02)
                doCancelDocument(true);
        } catch (const Utils::Exception &) {
        }
    }
    try {
        // Opening the drawer is a convenience: a register without one must not make a completed
        // cash operation look failed.
        doOpenDrawer(0);
    } catch (const Utils::Exception &) {
    }
}

void Orbek50FiscalPrinter::cashIncome(const Utils::Properties &input, Utils::Properties &output,
                                      const Utils::Properties &)
{
    cashDocument(1, input, output);
}

void Orbek50FiscalPrinter::cashOutcome(const Utils::Properties &input, Utils::Properties &output,
                                       const Utils::Properties &)
{
    cashDocument(2, input, output);
}

// Returns an empty string when the device answers without fields; a failed query throws.
std::wstring Orbek50FiscalPrinter::doGetFNSerial()
{
    const Fields answer = queryFiscal('4', '1');
    return answer.empty() ? std::wstring()
                          : Utils::Encodings::to_wchar(Orbek50Fields::string(answer[0]), Utils::Encodings::CP866);
}

// Passes a raw command to the fiscal storage through the register. Only the first answer field is
// returned, and an answer without fields becomes an empty buffer, so callers have to check the
// size before indexing.
Utils::CmdBuf Orbek50FiscalPrinter::runFNCommand(unsigned char command, const Utils::CmdBuf &data, int timeout)
{
    const Fields answer = queryFiscal('4', static_cast<char>(command), {data}, 0, timeout);
    return answer.empty() ? Utils::CmdBuf() : answer[0];
}

void Orbek50FiscalPrinter::reboot(const Utils::Properties &input, Utils::Properties &, const Utils::Properties &)
{
    // Cached registration values are dropped before the restart, so later reads ask the device
    // again.
    forgetRegistrationData();
    const Utils::Property *printReport = optionalInput(input, LIBRVK_PARAM_PRINT_REPORT);
    // "1" is sent only when the parameter is present and false; a missing parameter counts as
    // wanting the report and sends "0".
    querySystem('+', '!', {Orbek50Fields::text(printReport && !printReport->asBool() ? "1" : "0")}, 0, -1,
                QUERY_RESTARTS_DEVICE);
    // The framing layer starts again with the device's next frame; the device is not waited for.
    transport()->needReinit();
}

// Restarts the device without a report and blocks until it answers again, or throws when it does
// not come back in time.
void Orbek50FiscalPrinter::doRebootWithWait()
{
    querySystem('+', '!', {Orbek50Fields::text("1")}, 0, -1, QUERY_RESTARTS_DEVICE);
    // Gives the device time to go down; an immediate attempt could still reach it before the
    // restart.
    Utils::TimeUtils::msleep(3000);
    Logger::instance()->info(FiscalPrinter::TAG, L"Восстанавливаем связь после перезагрузки...");
    const std::uint64_t start = Utils::TimeUtils::tickCount();
    int model = 0;
    // Attempts until 60 s have passed since the first began, 500 ms apart.
    while (Utils::TimeUtils::wait(start, 60000)) {
        try {
            // The connection from before the restart may be dead, so each attempt closes it and
            // opens a new one.
            transport()->close();
            transport()->open();
            // An opened port does not prove that the device is running. Reading the versions does,
            // and the first of them yields the model number.
            const std::vector<std::wstring> versions = doGetFirmwareVersionList();
            model = ProtocolModels::ecrModelToDriver(
                versions.empty() ? 0 : static_cast<int>(std::wcstol(versions[0].c_str(), nullptr, 10)));
            Logger::instance()->info(FiscalPrinter::TAG, L"Связь восстановлена ...");
            break;
        } catch (const Utils::Exception &error) {
            Logger::instance()->info(FiscalPrinter::TAG, L"Неудача при восстановлении связи ... (%d - %ls)", error.code(),
                                     error.description().c_str());
            Utils::TimeUtils::msleep(500);
        }
    }
    // Zero covers both running out of time and an answer from which no known model could be
    // derived.
    if (model == 0)
        throw Utils::Exception(LIBRVK_ERROR_NO_CONNECTION, L"Не удалось восстановить связь с ККТ после перезагрузки");
    transport()->needReinit();
}

}
