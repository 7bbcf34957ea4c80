// Whether the last document of a protocol 2.x register was closed, told by the document
// number kept in the device's cache file before it started, and the journal hooks around
// documents.
#include <memory>
#include <vector>

#include "librvk10_constants.h"
#include "orbek25/orbek25_bytes.h"
#include "orbek25/orbek25_fiscal_printer.h"
#include "orbek25/orbek25_last_document_report.h"
#include "services/journal.h"
#include "utils/bool_property.h"
#include "utils/cache_fields.h"
#include "utils/date_time_property.h"
#include "utils/encodings.h"
#include "utils/fn_array_property.h"
#include "utils/exception.h"
#include "utils/logger.h"

namespace Rvk10::FiscalPrinter::Orbek {

using Utils::CmdBuf;
using Utils::Exception;
using Orbek25Bytes::at;

namespace {

// Register 59's first byte from 16 on: the document still waits to be printed further.
constexpr int PRINT_PENDING = 16;

bool safeFileNameCharacter(wchar_t c)
{
    return (c >= L'0' && c <= L'9') || (c >= L'A' && c <= L'Z') || (c >= L'a' && c <= L'z') || c == L'_' || c == L'-';
}

}

std::wstring OrbekFiscalPrinter::cacheFileName() const
{
    // The serial number names a file: anything but letters, digits, "_" and "-" is not used.
    for (wchar_t c : m_serialNumber)
        if (!safeFileNameCharacter(c))
            return L".json";
    return m_serialNumber + L".json";
}

unsigned long long OrbekFiscalPrinter::deviceDocumentNumber()
{
    const bool fiscal = at(doStatusQuery(), 8) & 0x01;
    return fiscal ? Orbek25Bytes::bcd(getRegister(52, 0, 0), 0, 5) : Orbek25Bytes::bcd(getRegister(19, 0, 0), 4, 4);
}

void OrbekFiscalPrinter::cacheDocumentNumber()
{
    try {
        storeDocumentNumber(deviceDocumentNumber());
    } catch (const std::exception &) {
    }
}

void OrbekFiscalPrinter::storeDocumentNumber(unsigned long long number)
{
    Utils::setCacheField(cacheFileName(), Utils::CACHE_LAST_FISCAL_DOCUMENT_NUMBER, Json::Value(static_cast<Json::UInt64>(number)));
}

void OrbekFiscalPrinter::checkDocumentClosed(const Utils::Properties &, Utils::Properties &output, const Utils::Properties &)
{
    const unsigned long long current = deviceDocumentNumber();
    const Json::Value cached = Utils::getCacheField(cacheFileName(), Utils::CACHE_LAST_FISCAL_DOCUMENT_NUMBER);
    bool closed = false;
    if (cached.isInt64() && cached.asInt64() < 0)
        closed = true;
    else if (cached.isUInt64())
        closed = current > cached.asUInt64();
    output.push_back(new Utils::BoolProperty(LIBRVK_PARAM_DOCUMENT_CLOSED, closed));
    bool printed = false;
    if (closed) {
        try {
            printed = at(getRegister(59, 0, 0), 0) < PRINT_PENDING;
        } catch (const Exception &e) {
            if (e.code() != LIBRVK_ERROR_NOT_SUPPORTED)
                throw;
            printed = true;
        }
    }
    output.push_back(new Utils::BoolProperty(LIBRVK_PARAM_DOCUMENT_PRINTED, printed));
}

void OrbekFiscalPrinter::saveLastDocumentInJournalIfNeeded(bool flag)
{
    if (!settings().UseDocumentsJournal)
        return;
    CmdBuf status;
    try {
        status = doFNStatusQuery();
    } catch (const Exception &) {
        return;
    }
    try {
        const auto number = static_cast<unsigned>(Orbek25Bytes::littleEndian(status, 26, 4));
        if (number == 0)
            return;
        const std::wstring serial = status.mid(10, 16).asString(Utils::Encodings::CP866);
        std::unique_ptr<Journal::IJournal> journal(Journal::IJournal::get(settings()));
        if (journal->getDocumentsLinesByNumbers(serial, number, number).empty())
            writeLastFiscalDocumentToJournal(flag);
    } catch (const Exception &e) {
        Logger::instance()->error(FiscalPrinter::TAG, L"Ошибка при пересохранении документа в БД - %ls", e.description().c_str());
    } catch (const std::exception &e) {
        Logger::instance()->error(FiscalPrinter::TAG, L"Ошибка при пересохранении документа в БД - %s", e.what());
    }
}

void OrbekFiscalPrinter::writeLastFiscalDocumentToJournalIgnoreError(int flag)
{
    try {
        writeLastFiscalDocumentToJournal(flag != 0);
    } catch (const Exception &e) {
        Logger::instance()->error(FiscalPrinter::TAG, L"Ошибка при сохранении документа в БД - %ls", e.description().c_str());
    } catch (const std::exception &e) {
        Logger::instance()->error(FiscalPrinter::TAG, L"Ошибка при сохранении документа в БД - %s", e.what());
    }
}

void OrbekFiscalPrinter::writeLastFiscalDocumentToJournal(bool flag)
{
    if (!settings().UseDocumentsJournal)
        return;
    try {
        if (at(getRegister(59, 0, 0), 0) >= PRINT_PENDING)
            return;
    } catch (const Exception &e) {
        if (e.code() != LIBRVK_ERROR_NOT_SUPPORTED)
            throw;
    }
    CmdBuf status;
    std::uint32_t number = 0;
    try {
        status = doFNStatusQuery();
        number = static_cast<std::uint32_t>(Orbek25Bytes::littleEndian(status, 26, 4));
    } catch (const Exception &) {
        return;
    }
    if (number == 0)
        return;
    const bool dated = at(status, 5) || at(status, 6) || at(status, 7) || at(status, 8) || at(status, 9);
    const std::int64_t time =
        dated ? Orbek25Bytes::moment(at(status, 5), at(status, 6), at(status, 7), at(status, 8), at(status, 9)) : 0;
    const std::wstring serial = status.mid(10, 16).asString(Utils::Encodings::CP866);
    const CmdBuf shiftStatus = doFNShiftStatusQuery();
    const int shift = at(shiftStatus, 0) != 0 || flag ? static_cast<int>(Orbek25Bytes::littleEndian(shiftStatus, 1, 2)) : 0;

    std::vector<Journal::IJournal::DocumentLine> lines;
    {
        OrbekLastDocumentReport reader(this);
        Utils::Properties record;
        struct RecordFreed {
            Utils::Properties &record;
            ~RecordFreed() { record.reset(); }
        } freed{record};
        try {
            reader.beginReport(record);
            for (;;) {
                record.reset();
                reader.nextRecord(record);
                Journal::IJournal::DocumentLine line;
                auto value = [&](int id) { return record.getLast(id); };
                if (const Utils::Property *p = value(LIBRVK_PARAM_TEXT))
                    line.text = p->asString();
                if (const Utils::Property *p = value(LIBRVK_PARAM_FONT))
                    line.font = static_cast<int>(p->asInteger());
                if (const Utils::Property *p = value(LIBRVK_PARAM_FONT_DOUBLE_WIDTH))
                    line.doubleWidth = p->asBool();
                if (const Utils::Property *p = value(LIBRVK_PARAM_FONT_DOUBLE_HEIGHT))
                    line.height = p->asBool() ? 1 : 2;
                if (const Utils::Property *p = value(LIBRVK_PARAM_LINESPACING))
                    line.lineSpacing = static_cast<int>(p->asInteger());
                if (const Utils::Property *p = value(LIBRVK_PARAM_BRIGHTNESS))
                    line.brightness = static_cast<int>(p->asInteger());
                lines.push_back(line);
            }
        } catch (const Exception &e) {
            if (e.code() == LIBRVK_ERROR_NO_MORE_REPORTS)
                Logger::instance()->error(FiscalPrinter::TAG, L"Нет документа в буфере");
            if (e.code() != LIBRVK_ERROR_NO_MORE_DATA) {
                reader.endReport();
                throw;
            }
        }
        reader.endReport();
    }

    bool printed = false;
    for (std::size_t i = 1; i < lines.size() && !printed; ++i)
        printed = !lines[i].text.empty();
    if (!printed) {
        Logger::instance()->info(FiscalPrinter::TAG, L"Электронный чек, не записываем в БД...");
        return;
    }
    std::unique_ptr<Journal::IJournal> journal(Journal::IJournal::get(settings()));
    Logger *log = Logger::instance();
    log->info(FiscalPrinter::TAG, L"Запись документа в БД:");
    log->info(FiscalPrinter::TAG, L"  ФН %ls", serial.c_str());
    log->info(FiscalPrinter::TAG, L"  Смена №%d", shift);
    log->info(FiscalPrinter::TAG, L"  Документ №%d", static_cast<int>(number));
    log->info(FiscalPrinter::TAG, L"  Дата и время %ls", Utils::DateTimeProperty(LIBRVK_PARAM_DATE_TIME, time).asString().c_str());
    log->info(FiscalPrinter::TAG, L"  Документ:");
    int index = 0;
    for (const Journal::IJournal::DocumentLine &line : lines)
        log->info(FiscalPrinter::TAG, L"    (%04d) [%ls] (b=%d dw=%d f=%d h=%d ls=%d)", ++index, line.text.c_str(), line.brightness,
                  line.doubleWidth ? 1 : 0, line.font, line.height, line.lineSpacing);
    log->info(FiscalPrinter::TAG, L"Начинаем запись документа в БД...");
    journal->writeDocumentLines(serial, shift, static_cast<int>(number), lines, static_cast<long>(time));
    log->info(FiscalPrinter::TAG, L"Запись завершена");
}

void OrbekFiscalPrinter::parseMarkingCode(const Utils::Properties &input, Utils::Properties &output, const Utils::Properties &)
{
    const CmdBuf code = requiredInput(input, LIBRVK_PARAM_MARKING_CODE).asArray();
    const Utils::Property *typeInput = input.getLast(LIBRVK_PARAM_MARKING_CODE_TYPE);
    // Other, EGAIS 2.0 and EGAIS 3.0 codes.
    static const unsigned char TYPE_BYTES[] = {0x01, 0x11, 0x21};
    const std::uint32_t type = typeInput ? typeInput->asInteger() : 0;
    if (type >= sizeof(TYPE_BYTES))
        throw Exception(LIBRVK_ERROR_INVALID_MARKING_CODE_TYPE, std::wstring());
    const unsigned char head[] = {0xEF, 0x08, TYPE_BYTES[type]};
    const CmdBuf answer = query(CmdBuf(head, sizeof(head)) + code, -1, 0);
    output.push_back(new Utils::FNArrayProperty(1162, answer.size() > 2 ? answer.mid(2, answer.size() - 2) : CmdBuf()));
}

}
