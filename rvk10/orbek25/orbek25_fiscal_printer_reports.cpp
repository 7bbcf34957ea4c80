// Shifts, reports and cash documents of a protocol 2.x register, and the wait for a printed
// report to end.
#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

#include "librvk10_constants.h"
#include "orbek25/orbek25_errors.h"
#include "fiscal_printer/fiscal_printer_handle.h"
#include "orbek25/orbek25_fiscal_printer.h"
#include "services/journal.h"
#include "utils/encodings.h"
#include "utils/bool_property.h"
#include "utils/exception.h"
#include "utils/number_utils.h"
#include "utils/property.h"
#include "utils/time_utils.h"

namespace Rvk10::FiscalPrinter::Orbek {

using Utils::CmdBuf;
using Utils::Exception;

namespace {

Exception reportError(int code, const wchar_t *text = L"")
{
    return Exception(code, text);
}

// The printer condition flags of a mode answer, tested in this order.
struct PrinterFlag {
    // Matched against the second byte of the mode answer. With several bits set the first row
    // wins: 0x03 is reported as no paper, not as a printer fault.
    int bit;
    int code;
    const wchar_t *text;
};
constexpr PrinterFlag PRINTER_FLAGS[] = {
    {0x01, LIBRVK_ERROR_NO_PAPER, L"Нет бумаги"},
    {0x02, LIBRVK_ERROR_PRINTER_FAULT, L"Нет связи с принтером чеков"},
    {0x04, LIBRVK_ERROR_MECHANICAL_FAULT, L"Механическая ошибка печатающего устройства"},
    {0x08, LIBRVK_ERROR_CUTTER_FAULT, L"Ошибка отрезчика"},
    {0x10, LIBRVK_ERROR_PRINTER_OVERHEAT, L"Перегрев головки принтера"},
};

// The printed reports that only wait for their end: mode, command, their time-outs and sets.
struct PlainReport {
    // Compared with the report type in the caller's input. A type found in this table is handled
    // by runReport and does not reach the switch in report.
    int type;
    int mode;  // -1: reset the mode instead of setting one
    CmdBuf command;
    int commandTimeout;
    int waitTimeout;
    // Polling goes on while the device's mode byte is in waitModes. The first byte outside it ends
    // the wait, and it must then be in endModes or the report counts as interrupted.
    std::set<int> waitModes;
    std::set<int> endModes;
};

CmdBuf bytes(std::initializer_list<unsigned char> list)
{
    // The bytes are copied into the buffer, as the initializer list does not outlive the call.
    return CmdBuf(std::data(list), list.size());
}

const std::vector<PlainReport> &plainReports()
{
    // Built once, on first use, and shared by all later calls. Rows that set mode 2 wait in 0x22
    // and end in 0x02, so the low half of the byte is the mode and the high half tells that work
    // is going on.
    static const std::vector<PlainReport> reports = {
        {LIBRVK_RT_X, 2, bytes({0x67, 0x01}), -1, 30000, {0x22}, {0x02}},
        {LIBRVK_RT_KKT_DEMO, -1, bytes({0x82, 0x01, 0x00, 0x00}), 30000, 30000, {0x27}, {0x00}},
        {LIBRVK_RT_KKT_INFO, -1, bytes({0x82, 0x01, 0x01, 0x00}), 30000, 30000, {0x27}, {0x00}},
        {LIBRVK_RT_OFD_TEST, -1, bytes({0x82, 0x01, 0x06, 0x00}), 120000, 120000, {0x22}, {0x00}},
        {LIBRVK_RT_QUANTITY, 2, bytes({0x67, 0x07}), -1, 30000, {0x22}, {0x02}},
        {LIBRVK_RT_DEPARTMENTS, 2, bytes({0x67, 0x02}), -1, 30000, {0x22}, {0x02}},
        {LIBRVK_RT_OPERATORS, 2, bytes({0x67, 0x03}), -1, 30000, {0x22}, {0x02}},
        {LIBRVK_RT_HOURS, 2, bytes({0x67, 0x05}), -1, 30000, {0x22}, {0x02}},
        {LIBRVK_RT_FN_REGISTRATIONS, 6, bytes({0xA8}), -1, 30000, {0x26}, {0x06}},
        {LIBRVK_RT_FN_SHIFT_TOTAL_COUNTERS, 2, bytes({0x67, 0x10}), -1, 30000, {0x22}, {0x02}},
        {LIBRVK_RT_FN_TOTAL_COUNTERS, 2, bytes({0x67, 0x11}), -1, 30000, {0x22}, {0x02}},
        {LIBRVK_RT_FN_NOT_SENT_DOCUMENTS_COUNTERS, 2, bytes({0x67, 0x12}), -1, 30000, {0x22}, {0x02}},
        {LIBRVK_RT_COMMODITIES_BY_TAXATION_TYPES, 2, bytes({0x67, 0x13}), -1, 300000, {0x22}, {0x02}},
        {LIBRVK_RT_COMMODITIES_BY_DEPARTMENTS, 2, bytes({0x67, 0x14}), -1, 300000, {0x22}, {0x02}},
        {LIBRVK_RT_COMMODITIES_BY_SUMS, 2, bytes({0x67, 0x15}), -1, 300000, {0x22}, {0x02}},
        {LIBRVK_RT_DISCOUNTS, 2, bytes({0x67, 0x16}), -1, 300000, {0x22}, {0x02}},
    };
    return reports;
}

// Value of the third byte of getRegister(55) when the last report has run to its end.
constexpr int REPORT_FINISHED = 0x55;

}

void OrbekFiscalPrinter::checkSum(const Utils::Number &sum, const Utils::Number &min, const Utils::Number &max)
{
    // Both limits are allowed values. A null number is tested first, so it is refused and not
    // compared.
    if (sum.isNull() || sum < min || sum > max)
        throw reportError(LIBRVK_ERROR_INVALID_SUM);
}

bool OrbekFiscalPrinter::isShiftOpened()
{
    const CmdBuf state = getRegister(18, 0, 0);
    return state[0] != 0;
}

// Polls the mode until it leaves waitModes, the time runs out or the device falls silent, then
// judges the last mode seen. Returning normally means an end mode was reached, or any mode if
// endModes is empty. A printer fault, a lost connection or an interrupted report comes out as an
// exception.
void OrbekFiscalPrinter::waitEndOfReport(int timeout, const std::set<int> &waitModes, const std::set<int> &endModes)
{
    // The cap can shorten a wait but not lengthen it: with a cap of 60000 a wait of 900000 becomes
    // 60000 and one of 30000 stays. Zero or less turns it off.
    if (m_timings.reportWaitCapMs > 0)
        timeout = std::min(timeout, m_timings.reportWaitCapMs);
    const std::uint64_t start = Utils::TimeUtils::tickCount();
    int lastMode = 0;
    bool answered = false;
    // Whether the last poll failed, and since when the register has answered none.
    bool silent = false;
    // Starts at the beginning of the wait, so a device that does not answer even once is also
    // given up after reportSilenceMs.
    std::uint64_t lastAnswer = start;
    Exception lastFailure(0, std::wstring());
    while (Utils::TimeUtils::wait(start, static_cast<std::uint64_t>(timeout))) {
        CmdBuf mode;
        try {
            mode = doModeQuery(m_timings.reportPollMs);
        } catch (const Exception &e) {
            // The port itself has gone, so further polls are pointless; the caller gets it as a
            // missing connection. A lost connection also ends the wait at once, with its own
            // exception.
            if (e.code() == LIBRVK_ERROR_PORT_NOT_AVAILABLE)
                throw reportError(LIBRVK_ERROR_NO_CONNECTION);
            if (e.code() == LIBRVK_ERROR_CONNECTION_LOST)
                throw;
            // Other failures are kept and the poll is repeated, because a device busy printing may
            // miss a query. The kept failure is thrown after the loop if no later poll succeeds.
            lastFailure = e;
            silent = true;
            // A register gone silent is not one still printing: its report waits no longer.
            if (Utils::TimeUtils::tickCount() - lastAnswer >= static_cast<std::uint64_t>(m_timings.reportSilenceMs))
                break;
            Utils::TimeUtils::msleep(m_timings.reportPollPauseMs);
            continue;
        }
        answered = true;
        silent = false;
        // Each good answer restarts the count of silence, so separate missed polls spread over a
        // long report do not add up.
        lastAnswer = Utils::TimeUtils::tickCount();
        lastMode = mode[0];
        // The condition flags are looked at when the high half of the mode byte is zero: 0x02 is
        // tested, while 0x22, a report under way, is not.
        if ((lastMode & 0xF0) == 0) {
            const int flags = mode[1];
            for (const PrinterFlag &flag : PRINTER_FLAGS)
                if (flags & flag.bit)
                    throw reportError(flag.code, flag.text);
        }
        // While the mode stays in waitModes, the loop is left by the time limit. The last mode is
        // then still a waiting one, so with an endModes that lacks it the report counts as
        // interrupted.
        if (!waitModes.count(lastMode))
            break;
        Utils::TimeUtils::msleep(m_timings.reportPollPauseMs);
    }
    // A register that never answered, or stopped answering, says nothing about the report: its
    // last mode byte must not pass for an end mode, nor its silence for an interrupted report.
    if ((!answered || silent) && lastFailure.code() != 0)
        throw lastFailure;
    // An empty set accepts whatever mode follows; doPrintZReport uses this for its second wait.
    if (endModes.empty() || endModes.count(lastMode))
        return;
    throw reportError(LIBRVK_ERROR_REPORT_INTERRUPTED, L"Снятие отчета прервалось");
}

// Asks the device what became of the command once the wait is over, as the wait may have failed
// although the report was printed. The command argument is the first byte of what was sent.
void OrbekFiscalPrinter::checkReportError(int command, const Exception &waitError)
{
    try {
        const CmdBuf last = getRegister(55, 0, 0);
        // Byte 1 names the command, byte 2 marks it as finished and byte 3 is its error code, zero
        // for success. For a shift opening byte 1 must be 0x9A. A finished report without an error
        // returns normally, even if the wait had failed.
        if (last[1] == command && last[2] == REPORT_FINISHED) {
            if (last[3] != 0)
                convertAndThrowError(last[3]);
            return;
        }
        const CmdBuf printing = getRegister(59, 0, 0);
        if (printing[0] >= 16)
            doContinuePrint();
    } catch (const Exception &e) {
        if (waitError.code() != 0 && e.code() != LIBRVK_ERROR_NOT_SUPPORTED)
            throw Exception(waitError);
    }
}

// For reports that make no journal entry: a failure of the mode, the command or the wait goes
// straight to the caller, unlike in runDocumentReport.
void OrbekFiscalPrinter::runReport(int mode, const CmdBuf &command, int commandTimeout, int waitTimeout,
                                   const std::set<int> &waitModes, const std::set<int> &endModes)
{
    if (mode < 0)
        resetMode();
    else
        setMode(mode);
    query(command, commandTimeout, 0);
    waitEndOfReport(waitTimeout, waitModes, endModes);
}

// For reports that leave a fiscal document. A failure of the mode or the command goes out at once,
// but a failed wait is held, so that finishDocumentReport can ask the device about the outcome and
// write the journal first.
void OrbekFiscalPrinter::runDocumentReport(int mode, const CmdBuf &command, int commandTimeout, int waitTimeout,
                                           const std::set<int> &waitModes, const std::set<int> &endModes,
                                           int journalKind)
{
    // Must come before the command, while the number is still that of the previous document.
    cacheDocumentNumber();
    setMode(mode);
    query(command, commandTimeout, 0);
    // Code 0 stands for a wait that did not fail; checkReportError tests for it.
    Exception held(0, std::wstring());
    try {
        waitEndOfReport(waitTimeout, waitModes, endModes);
    } catch (const Exception &e) {
        held = e;
    }
    finishDocumentReport(command[0], held, journalKind);
}

void OrbekFiscalPrinter::finishDocumentReport(int command, const Exception &waitError, int journalKind)
{
    // The document may be in the fiscal storage even when the report failed: the journal is
    // written either way.
    try {
        checkReportError(command, waitError);
    } catch (const Exception &) {
        writeLastFiscalDocumentToJournalIgnoreError(journalKind);
        throw;
    }
    writeLastFiscalDocumentToJournalIgnoreError(journalKind);
}

void OrbekFiscalPrinter::doOpenShift()
{
    // The mode byte is 0x71 while the shift is being opened and 0x01 afterwards. Both the command
    // and the wait may take up to ten minutes.
    runDocumentReport(1, bytes({0x9A, 0x00}), 600000, 600000, {0x71}, {0x01}, 0);
}

void OrbekFiscalPrinter::doOFDExchangeStatusReport()
{
    runDocumentReport(2, bytes({0x67, 0x09}), 600000, 600000, {0x22}, {0x02}, 0);
}

// Like runDocumentReport, but with two waits: up to fifteen minutes for the report itself, then up
// to thirty seconds for the device to leave 0x23 and 0x17, whatever mode comes next.
void OrbekFiscalPrinter::doPrintZReport()
{
    cacheDocumentNumber();
    setMode(3);
    const CmdBuf command = bytes({0x5A});
    query(command, 45000, 0);
    Exception held(0, std::wstring());
    try {
        waitEndOfReport(900000, {0x23}, {0x03, 0x17});
        waitEndOfReport(30000, {0x23, 0x17}, {});
    } catch (const Exception &e) {
        // An interrupted wait may mean the device is still in 0x23 when the time ran out, or has
        // gone to an unexpected mode. It gets thirty more seconds to settle and the interruption
        // is not held as an error; other failures are.
        if (e.code() == LIBRVK_ERROR_REPORT_INTERRUPTED) {
            try {
                waitEndOfReport(30000, {0x23, 0x17}, {});
            } catch (const Exception &) {
            }
        } else {
            held = e;
        }
    }
    finishDocumentReport(command[0], held, 1);
}

// Prints the waiting header items, runs the document, then prints the footer items. The callers
// pass the whole document as a function, so the header comes out ahead of its first command.
void OrbekFiscalPrinter::withDeferredItems(const std::function<void()> &document)
{
    try {
        doPrintPreText();
        // Any exception, of whatever type, drops both lists before it goes on. Otherwise the
        // header and footer of a failed document would be printed with the next one.
        document();
    } catch (...) {
        m_preItems.clear();
        m_postItems.clear();
        throw;
    }
    doPrintPostText();
}

void OrbekFiscalPrinter::openShift(const Utils::Properties &, Utils::Properties &, const Utils::Properties &)
{
    // The previous document is seen to first, because after the new one it is no longer the last.
    saveLastDocumentInJournalIfNeeded(false);
    cacheDocumentNumber();
    withDeferredItems([this] { doOpenShift(); });
}

// Does nothing if a shift is already open. Otherwise it opens one without the deferred items,
// which belong to the caller's document and stay in their lists.
void OrbekFiscalPrinter::openShiftForDocument(Utils::Properties &output)
{
    if (isShiftOpened())
        return;
    // Waiting footer items mean the automatic cliche has to be on for the shift document and off
    // again for the one that follows.
    const bool footer = !m_postItems.empty();
    if (footer)
        enableAutoCliche();
    doOpenShift();
    // Added as soon as the shift is open, so the output already tells of it if a later step
    // throws.
    output.push_back(new Utils::BoolProperty(LIBRVK_PARAM_SHIFT_AUTO_OPENED, true));
    if (footer)
        disableAutoCliche();
    // The two tags are written again from their cached values, so that the document after the
    // shift opening carries them as well.
    for (int tag : {1021, 1203})
        writeTagValue(tag, cachedTagValue(tag), true);
}

void OrbekFiscalPrinter::reprintFromJournal(bool byShifts, unsigned first, unsigned last)
{
    // The journal is keyed by the storage's serial number, the first 16 characters of the answer,
    // so documents of another storage are not found.
    const std::wstring serial = doFNSerialQuery().mid(0, 16).asString(Utils::Encodings::CP866);
    std::unique_ptr<Journal::IJournal> journal(Journal::IJournal::get(settings()));
    const std::vector<Journal::IJournal::Document> documents =
        byShifts ? journal->getDocumentsLinesByShifts(serial, first, last) : journal->getDocumentsLinesByNumbers(serial, first, last);
    // Checked before the automatic cliche is switched off, so an empty range changes nothing on
    // the device.
    if (documents.empty())
        throw reportError(LIBRVK_ERROR_NO_DOCUMENTS_FOUND_IN_JOURNAL, L"Заданный диапазон документов не найден в БД документов");
    // Off while the lines are printed and on again on both ways out. The single doPrintCliche
    // after the loops follows the last document, not each one.
    disableAutoCliche();
    try {
        for (const Journal::IJournal::Document &document : documents)
            for (const Journal::IJournal::DocumentLine &line : document)
                doPrintText(line.text, line.font, line.lineSpacing, line.brightness, line.doubleWidth, line.height == 1);
        doPrintCliche();
    } catch (const Exception &e) {
        enableAutoCliche();
        throw Exception(e);
    }
    enableAutoCliche();
}

void OrbekFiscalPrinter::report(const Utils::Properties &input, Utils::Properties &, const Utils::Properties &)
{
    const int type = static_cast<int>(requiredInput(input, LIBRVK_PARAM_REPORT_TYPE).asInteger());
    // Written before the type is looked at, so the tags given in the input are sent for every
    // report type, even one that is refused at the end.
    for (int tag : {1021, 1203})
        if (const Utils::Property *p = input.getLast(tag))
            writeTagValue(tag, p->asArrayWithEncoding(getAttributesEncoding()), true);
    for (const PlainReport &plain : plainReports()) {
        if (plain.type == type) {
            const auto run = [&] {
                runReport(plain.mode, plain.command, plain.commandTimeout, plain.waitTimeout, plain.waitModes, plain.endModes);
            };
            // Of the table's reports the X report alone prints the deferred items; the others
            // leave both lists as they are.
            if (type == LIBRVK_RT_X)
                withDeferredItems(run);
            else
                run();
            return;
        }
    }
    switch (type) {
    case LIBRVK_RT_CLOSE_SHIFT:
        // The usage statistics never stop the shift from closing.
        try {
            if (handle())
                handle()->runStatSend();
        } catch (const std::exception &) {
        }
        // The order matters: save the last document to the journal if needed, note the current
        // number, and only then print the report that makes a new document.
        saveLastDocumentInJournalIfNeeded(false);
        cacheDocumentNumber();
        withDeferredItems([this] { doPrintZReport(); });
        return;
    case LIBRVK_RT_OFD_EXCHANGE_STATUS:
        saveLastDocumentInJournalIfNeeded(false);
        cacheDocumentNumber();
        withDeferredItems([this] { doOFDExchangeStatusReport(); });
        return;
    case LIBRVK_RT_LAST_DOCUMENT: {
        // The copy has to end in the mode it started from, so the low half of the mode byte is
        // kept as the end mode: 0x01 gives 1, and the wait runs from 0x22 back to 1.
        const int mode = doModeQuery(-1)[0] & 0x0F;
        query(bytes({0x95}), 60000, 0);
        waitEndOfReport(30000, {0x22}, {mode});
        return;
    }
    case LIBRVK_RT_FN_DOC_BY_NUMBER: {
        const std::uint64_t number = requiredInput(input, LIBRVK_PARAM_DOCUMENT_NUMBER).asInteger();
        CmdBuf command = bytes({0xAB, 0, 0, 0, 0, 0});
        // The number fills the five bytes after the command as ten BCD digits: 123 is sent as 00
        // 00 00 01 23.
        Utils::NumberUtils::int_to_bcd_bytes(command.data() + 1, 5, number);
        runReport(6, command, -1, 120000, {0x26}, {0x06});
        return;
    }
    case LIBRVK_RT_START_SERVICE:
        setMode(2);
        query(bytes({0x67, 0x08}), -1, 0);
        doModeQuery(-1);
        // Done after the command, so that the line length kept here is refreshed from the device's
        // state at that point.
        updateReceiptLineLength();
        return;
    case LIBRVK_RT_JOURNAL_DOCUMENT_BY_NUMBERS: {
        // Read in a statement of its own, so that when both ends of the range are missing it is
        // the first that is reported.
        const unsigned first = requiredInput(input, LIBRVK_PARAM_DOCUMENT_NUMBER).asInteger();
        reprintFromJournal(false, first, requiredInput(input, LIBRVK_PARAM_DOCUMENT_NUMBER_END).asInteger());
        return;
    }
    case LIBRVK_RT_JOURNAL_DOCUMENT_BY_SHIFTS: {
        const unsigned first = requiredInput(input, LIBRVK_PARAM_SHIFT_NUMBER).asInteger();
        reprintFromJournal(true, first, requiredInput(input, LIBRVK_PARAM_SHIFT_NUMBER_END).asInteger());
        return;
    }
    default:
        break;
    }
    // Reached by a type that is neither in the table nor in the switch.
    throw reportError(LIBRVK_ERROR_NOT_SUPPORTED, L"Не поддерживается в данной версии");
}

// Income and outcome differ in the command byte alone. The sum is checked before anything is sent,
// so a wrong one does not open a shift.
void OrbekFiscalPrinter::cashDocument(unsigned char command, const Utils::Properties &input, Utils::Properties &output)
{
    const Utils::Number sum = requiredInput(input, LIBRVK_PARAM_SUM).asMoney();
    // The upper limit is 4294967295 kopecks, the largest unsigned 32-bit number. Zero is accepted.
    checkSum(sum, 0, Utils::Number(std::string("42949672.95")));
    // Has to run before withDeferredItems, or the header items would be printed ahead of the shift
    // document and not of the cash document.
    openShiftForDocument(output);
    withDeferredItems([&] {
        setMode(1);
        CmdBuf bytesOut = bytes({command, 0x00, 0, 0, 0, 0, 0});
        // Five BCD bytes of kopecks after the two leading bytes: 150.25 becomes 15025 and is sent
        // as 00 00 01 50 25.
        Utils::NumberUtils::int_to_bcd_bytes(bytesOut.data() + 2, 5, (sum * 100).floor().toUInt64());
        query(bytesOut, -1, 0);
    });
}

void OrbekFiscalPrinter::cashIncome(const Utils::Properties &input, Utils::Properties &output, const Utils::Properties &)
{
    cashDocument(0x49, input, output);
}

void OrbekFiscalPrinter::cashOutcome(const Utils::Properties &input, Utils::Properties &output, const Utils::Properties &)
{
    cashDocument(0x4F, input, output);
}

}
