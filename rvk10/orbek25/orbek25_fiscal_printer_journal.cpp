// Whether the last document of a protocol 2.x register was closed, told by the document
// number kept in the device's cache file before it started, and the journal hooks around
// documents.
#include <memory>

#include "librvk10_constants.h"
#include "orbek25/orbek25_bytes.h"
#include "orbek25/orbek25_fiscal_printer.h"
#include "services/journal.h"
#include "utils/bool_property.h"
#include "utils/cache_fields.h"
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
        const unsigned long long number = deviceDocumentNumber();
        Utils::setCacheField(cacheFileName(), Utils::CACHE_LAST_FISCAL_DOCUMENT_NUMBER, Json::Value(static_cast<Json::UInt64>(number)));
    } catch (const Exception &) {
    }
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

void OrbekFiscalPrinter::writeLastFiscalDocumentToJournal(bool)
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
    // The printed lines of the last document come from its record reader, which this device
    // does not have yet: a journal that asks for them is told so rather than given nothing.
    throw Exception(LIBRVK_ERROR_NOT_SUPPORTED, L"Чтение последнего документа не поддерживается");
}

}
