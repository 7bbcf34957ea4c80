// The documents journal of the protocol 5.0 device: after a fiscal document the driver reads
// it back from the register's own journal and keeps it in the host's documents journal, keyed
// by the fiscal storage's serial number, the shift and the document number; and the register's
// journal looked up by a document's identifier or number.
#include "protocol50/orbek50_fiscal_printer.h"

#include <ctime>
#include <functional>
#include <memory>
#include <optional>

#include "librvk10_constants.h"
#include "protocol50/orbek50_fields.h"
#include "services/journal.h"
#include "utils/date_time_property.h"
#include "utils/encodings.h"
#include "utils/integer_property.h"
#include "utils/logger.h"
#include "utils/property.h"
#include "utils/string_property.h"
#include "utils/string_utils.h"
#include "utils/time_utils.h"
#include "utils/array_property.h"

namespace Rvk10::FiscalPrinter::Orbek {

namespace {

// Copies the storage's last fiscal document into the host's journal and answers lookups in the
// register's own. Both writing paths start from journalCandidate, which turns the storage status
// into a number, serial and time; without a candidate they do nothing. The write collects the
// shift state and the document's bytes before it opens the host journal, so a failed read stores
// nothing. Its errors reach the caller, while the two methods wrapped around it log them instead.
// findDocumentInJournal works on the register alone and never touches the host journal.
const char *const JOURNAL_TAG = "FiscalPrinter";
// The journal image of one document stays far below this; a register whose pieces do not end
// is refused instead of read for ever.
constexpr std::size_t JOURNAL_DOCUMENT_LIMIT = 1024 * 1024;

// What the fiscal storage status tells of its last document.
struct LastStorageDocument {
    std::uint32_t number = 0;
    std::wstring serial;
    // Unix time; stays 0 when the status carries no date.
    long time = 0;
};

// Decodes fixed offsets of the status: date in bytes 5 to 9, serial in 10 to 25, document number
// in 26 to 29. The size check covers the highest byte read, 29, so a shorter status throws before
// anything is taken from it.
LastStorageDocument lastStorageDocument(const Utils::CmdBuf &status)
{
    LastStorageDocument last;
    if (status.size() < 30)
        throw Utils::Exception(LIBRVK_ERROR_INTERNAL, std::wstring());
    const unsigned char *bytes = status.constData();
    // The number is little-endian: bytes 2C 01 00 00 give 0x2C + 0x01 * 256 = 300. The cast to
    // unsigned keeps the shift by 24 out of the sign bit.
    for (int i = 0; i < 4; ++i)
        last.number |= static_cast<std::uint32_t>(bytes[26 + i]) << (8 * i);
    std::string serial(reinterpret_cast<const char *>(bytes + 10), 16);
    last.serial = Utils::Encodings::to_wchar(serial, Utils::Encodings::CP866);
    // Five zero bytes mean no date. Converting them would give month -1 and day 0, which tmToTime
    // would have to turn into some false moment, so the time is left at 0.
    if (bytes[5] || bytes[6] || bytes[7] || bytes[8] || bytes[9]) {
        std::tm broken{};
        // The year byte counts from 2000 and tm_year from 1900: 24 becomes 124, that is 2024.
        // Months go from 1-based to 0-based.
        broken.tm_year = bytes[5] + 100;
        broken.tm_mon = bytes[6] - 1;
        broken.tm_mday = bytes[7];
        broken.tm_hour = bytes[8];
        broken.tm_min = bytes[9];
        last.time = static_cast<long>(Utils::TimeUtils::tmToTime(&broken));
    }
    return last;
}

// The storage's last document when the documents journal is on and the
// storage names one; nothing when the journal is off, the status cannot be
// read or the storage holds no document yet.
std::optional<LastStorageDocument> journalCandidate(bool journalOn, const std::function<Utils::CmdBuf()> &status)
{
    if (!journalOn)
        return std::nullopt;
    LastStorageDocument last;
    try {
        last = lastStorageDocument(status());
    } catch (const Utils::Exception &) {
        return std::nullopt;
    }
    if (last.number == 0)
        return std::nullopt;
    return last;
}

}

// Reads in three steps: 'R' '1' opens the reading, 'R' '2' is repeated until a piece comes back
// empty, 'R' '3' closes it. A failure of the opening itself leaves by exception without the
// closing command, as the try begins after it.
Utils::CmdBuf Orbek50FiscalPrinter::readLastJournalDocument()
{
    Utils::CmdBuf document;
    queryFiscal('R', '1');
    try {
        for (;;) {
            const Fields piece = queryFiscal('R', '2');
            if (piece.empty() || piece.front().empty())
                break;
            document.append(piece.front());
            // Checked after the append, so exactly 1 MiB still passes and the buffer exceeds the
            // limit by at most one piece before the reading is refused.
            if (document.size() > JOURNAL_DOCUMENT_LIMIT)
                throw Utils::Exception(LIBRVK_ERROR_INCORRECT_DATA, std::wstring());
        }
    } catch (const Utils::Exception &) {
        // The reading is closed on failure too. The inner try keeps a second error, likely on a
        // broken link, from replacing the first, which the bare throw below then passes on.
        try {
            queryFiscal('R', '3');
        } catch (const Utils::Exception &) {
            // The reading's own error is the one to report.
        }
        throw;
    }
    queryFiscal('R', '3');
    return document;
}

// Throws on any failure past the candidate check. Callers that must not fail because of the
// journal use the variant that ignores errors.
void Orbek50FiscalPrinter::writeLastFiscalDocumentToJournal(bool shiftClosed)
{
    const std::optional<LastStorageDocument> found =
        journalCandidate(settings().UseDocumentsJournal, [this] { return doGetFNStatus(); });
    if (!found)
        return;
    const LastStorageDocument &last = *found;
    const Utils::CmdBuf shiftState = runFNCommand(0x10, Utils::CmdBuf(), -1);
    int shift = 0;
    // Byte 0 is the shift's state and bytes 1 and 2 its number, low byte first. With 00 2C 01 the
    // shift is stored as 300 if shiftClosed is set and as 0 otherwise: the flag lets a document
    // that has just closed the shift keep that shift's number although the state is already zero.
    if (shiftState.size() >= 3 && (shiftState.constData()[0] != 0 || shiftClosed))
        shift = shiftState.constData()[1] | shiftState.constData()[2] << 8;
    const Utils::CmdBuf data = readLastJournalDocument();
    std::unique_ptr<Journal::IJournal> journal(Journal::IJournal::get(settings()));
    const std::wstring when = Utils::DateTimeProperty(LIBRVK_PARAM_DATE_TIME, last.time).asString();
    Logger::instance()->info(JOURNAL_TAG, L"Запись документа в БД:");
    Logger::instance()->info(JOURNAL_TAG, L"  ФН %ls", last.serial.c_str());
    Logger::instance()->info(JOURNAL_TAG, L"  Смена №%d", shift);
    Logger::instance()->info(JOURNAL_TAG, L"  Документ №%d", static_cast<int>(last.number));
    Logger::instance()->info(JOURNAL_TAG, L"  Дата и время %ls", when.c_str());
    Logger::instance()->info(JOURNAL_TAG, L"Начинаем запись документа в БД...");
    journal->writeDocument(last.serial, shift, static_cast<int>(last.number), data, last.time);
    Logger::instance()->info(JOURNAL_TAG, L"Запись завершена");
}

void Orbek50FiscalPrinter::writeLastFiscalDocumentToJournalIgnoreError(bool shiftClosed)
{
    try {
        writeLastFiscalDocumentToJournal(shiftClosed);
    } catch (const Utils::Exception &error) {
        Logger::instance()->error(JOURNAL_TAG, L"Ошибка при сохранении документа в БД - %ls", error.description().c_str());
    } catch (const std::exception &error) {
        Logger::instance()->error(JOURNAL_TAG, L"Ошибка при сохранении документа в БД - %s", error.what());
    }
}

// Makes up for a write that failed earlier: the host journal is searched for the last document's
// serial and number, and the document is read from the register just when nothing is found.
// Calling it repeatedly therefore adds no second copy of a document already found there.
void Orbek50FiscalPrinter::saveLastDocumentInJournalIfNeeded(bool shiftClosed)
{
    const std::optional<LastStorageDocument> found =
        journalCandidate(settings().UseDocumentsJournal, [this] { return doGetFNStatus(); });
    if (!found)
        return;
    const LastStorageDocument &last = *found;
    try {
        std::unique_ptr<Journal::IJournal> journal(Journal::IJournal::get(settings()));
        // The same number as both ends of the range asks for this one document. The throwing
        // variant is called so that a failure is logged by the handlers here, as a repeated save.
        if (journal->getDocumentsByNumbers(last.serial, last.number, last.number).empty())
            writeLastFiscalDocumentToJournal(shiftClosed);
    } catch (const Utils::Exception &error) {
        Logger::instance()->error(JOURNAL_TAG, L"Ошибка при пересохранении документа в БД - %ls",
                                  error.description().c_str());
    } catch (const std::exception &error) {
        Logger::instance()->error(JOURNAL_TAG, L"Ошибка при пересохранении документа в БД - %s", error.what());
    }
}

// Drops braces, hyphens and spaces, so "{0A1B-2C}" and "0A1B2C" give the same bytes; whatever else
// cannot be converted is reported as an invalid parameter.
Utils::CmdBuf Orbek50FiscalPrinter::guidToArray(const std::wstring &text)
{
    std::wstring digits;
    for (wchar_t c : text)
        if (c != L'{' && c != L'}' && c != L'-' && c != L' ')
            digits.push_back(c);
    bool ok = false;
    const std::vector<unsigned char> bytes = Utils::StringUtils::stringToArray(digits, std::wstring(), &ok);
    if (!ok)
        throw Utils::Exception(LIBRVK_ERROR_INVALID_PARAM, L"Нeкорректное значение параметра LIBRVK_PARAM_GUID");
    return Utils::CmdBuf(bytes);
}

// Takes exactly one of the two keys and returns the identifier, the number and the date in that
// order for either. The key that was given is echoed from the input, and the other one comes from
// field 0 of the register's answer.
void Orbek50FiscalPrinter::findDocumentInJournal(const Utils::Properties &input, Utils::Properties &output,
                                                 const Utils::Properties &)
{
    const Utils::Property *guid = optionalInput(input, LIBRVK_PARAM_GUID);
    const Utils::Property *number = optionalInput(input, LIBRVK_PARAM_DOCUMENT_NUMBER);
    if (guid && number)
        throw Utils::Exception(LIBRVK_ERROR_INVALID_PARAM,
                               L"Должен быть задан строго один параметр LIBRVK_PARAM_GUID или LIBRVK_PARAM_DOCUMENT_NUMBER");
    if (!guid && !number)
        throw Utils::Exception(LIBRVK_ERROR_NO_REQUIRED_PARAM,
                               L"Не найден обязательный параметр (LIBRVK_PARAM_GUID или LIBRVK_PARAM_DOCUMENT_NUMBER)");
    if (guid) {
        Utils::CmdBuf bytes;
        if (guid->type() == Utils::Property::ByteArray) {
            bytes = guid->asArray();
            // The identifier goes back in the type it came in, bytes or text, while the query
            // takes bytes in both cases.
            output.push_back(new Utils::ArrayProperty(LIBRVK_PARAM_GUID, bytes));
        } else if (guid->type() == Utils::Property::String) {
            output.push_back(new Utils::StringProperty(LIBRVK_PARAM_GUID, guid->asString()));
            bytes = guidToArray(guid->asString());
        }
        const Fields answer = queryFiscal('R', 'Q', {bytes});
        output.push_back(new Utils::IntegerProperty(LIBRVK_PARAM_DOCUMENT_NUMBER, Orbek50Fields::unsignedAt(answer, 0)));
        // Field 1 is the date in both answers; if the register leaves it out, an empty string is
        // converted instead of reading past the end.
        output.push_back(new Utils::DateTimeProperty(
            LIBRVK_PARAM_DATE_TIME,
            convertDateTimeToUnix(answer.size() > 1 ? Orbek50Fields::string(answer[1]) : std::string(), false)));
        return;
    }
    const unsigned wanted = static_cast<unsigned>(number->asInteger());
    const Fields answer = queryFiscal('R', 'R', {Orbek50Fields::decimal(wanted)});
    output.push_back(new Utils::ArrayProperty(LIBRVK_PARAM_GUID, answer.empty() ? Utils::CmdBuf() : answer[0]));
    output.push_back(new Utils::IntegerProperty(LIBRVK_PARAM_DOCUMENT_NUMBER, wanted));
    output.push_back(new Utils::DateTimeProperty(
        LIBRVK_PARAM_DATE_TIME,
        convertDateTimeToUnix(answer.size() > 1 ? Orbek50Fields::string(answer[1]) : std::string(), false)));
}

}
