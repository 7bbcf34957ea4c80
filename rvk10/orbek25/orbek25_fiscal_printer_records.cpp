// Record sets of a protocol 2.x register: the reader of the record type kept under a new
// identifier from beginReadRecords to endReadRecords; calls without an identifier take the
// set opened last.
#include <memory>

#include "fiscal_printer/report/complex_attribute_report.h"
#include "fiscal_printer/report/settings_report.h"
#include "librvk10_constants.h"
#include "orbek25/orbek25_bytes.h"
#include "orbek25/orbek25_document_tlvs_report.h"
#include "orbek25/orbek25_download_firmware_report.h"
#include "orbek25/orbek25_fiscal_printer.h"
#include "orbek25/orbek25_last_document_report.h"
#include "orbek25/orbek25_registration_tlvs_report.h"
#include "utils/exception.h"
#include "utils/os_utils.h"
#include "utils/string_property.h"

namespace Rvk10::FiscalPrinter::Orbek {

namespace {

// Used when the caller gives no chunk size for reading firmware.
constexpr unsigned DEFAULT_FIRMWARE_CHUNK = 256;

}

// Picks a reader by record type, stores it under a new identifier and lets it write its opening
// fields to the output. A missing required parameter or an unknown type throws before a set is
// stored, so the sets already open are not affected.
void OrbekFiscalPrinter::beginReadRecords(const Utils::Properties &input, Utils::Properties &output, const Utils::Properties &)
{
    const int type = static_cast<int>(requiredInput(input, LIBRVK_PARAM_RECORDS_TYPE).asInteger());
    std::unique_ptr<AbstractReport> report;
    switch (type) {
    case LIBRVK_RT_LAST_DOCUMENT_LINES: report = std::make_unique<OrbekLastDocumentReport>(this); break;
    case LIBRVK_RT_FN_DOCUMENT_TLVS:
        report = std::make_unique<OrbekDocumentTLVSReport>(
            this, static_cast<int>(requiredInput(input, LIBRVK_PARAM_DOCUMENT_NUMBER).asInteger()));
        break;
    case LIBRVK_RT_FIRMWARE: {
        const Utils::Property *chunk = input.getLast(LIBRVK_PARAM_FIRMWARE_CHUNK_SIZE);
        report = std::make_unique<OrbekDownloadFirmwareReport>(this, chunk ? chunk->asInteger() : DEFAULT_FIRMWARE_CHUNK);
        break;
    }
    case LIBRVK_RT_FN_REGISTRATION_TLVS:
        report = std::make_unique<OrbekRegistrationTLVSReport>(
            this, static_cast<int>(requiredInput(input, LIBRVK_PARAM_REGISTRATION_NUMBER).asInteger()));
        break;
    case LIBRVK_RT_PARSE_COMPLEX_ATTR:
        // This reader gets the attribute's bytes from the input and no pointer to the printer,
        // unlike the other readers here.
        report = std::make_unique<ComplexAttributeReport>(requiredInput(input, LIBRVK_PARAM_TAG_VALUE).asArray());
        break;
    case LIBRVK_RT_SETTINGS: report = std::make_unique<SettingsReport>(this); break;
    default: throw Utils::Exception(LIBRVK_ERROR_NOT_SUPPORTED, L"Не поддерживается в данной версии");
    }
    const std::wstring id = Utils::OSUtils::generateUniqueString();
    // The map takes over ownership on the next line and leaves report empty, so the plain pointer
    // is kept for the call after it.
    AbstractReport *reader = report.get();
    m_recordSets.emplace(id, std::move(report));
    reader->beginReport(output);
    output.push_back(new Utils::StringProperty(LIBRVK_PARAM_RECORDS_ID, id));
    // Set last, so a beginReport that throws leaves the earlier set as the default for calls
    // without an identifier.
    m_lastRecordsId = id;
}

// The iterator returned points at an existing set; a miss throws, so callers use it without a test
// of their own.
std::map<std::wstring, std::unique_ptr<AbstractReport>>::iterator OrbekFiscalPrinter::recordSetOf(const Utils::Properties &input)
{
    const Utils::Property *id = input.getLast(LIBRVK_PARAM_RECORDS_ID);
    // Ending a set does not move the default back. If A and then B are opened and B is ended, a
    // call without an identifier fails, and A can still be reached by its own identifier.
    const auto found = m_recordSets.find(id ? id->asString() : m_lastRecordsId);
    if (found == m_recordSets.end())
        throw Utils::Exception(LIBRVK_ERROR_INVALID_RECORDS_ID, L"Набор записей по заданному идентификатору не найден");
    return found;
}

void OrbekFiscalPrinter::readNextRecord(const Utils::Properties &input, Utils::Properties &output, const Utils::Properties &)
{
    recordSetOf(input)->second->nextRecord(output);
}

void OrbekFiscalPrinter::endReadRecords(const Utils::Properties &input, Utils::Properties &, const Utils::Properties &)
{
    const auto found = recordSetOf(input);
    // The reader is taken out and its entry erased before endReport runs, so the identifier is
    // gone even if endReport throws. The reader itself is destroyed when this method leaves.
    const std::unique_ptr<AbstractReport> report = std::move(found->second);
    m_recordSets.erase(found);
    report->endReport();
}

}
