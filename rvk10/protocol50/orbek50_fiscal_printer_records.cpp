// Reading records from a protocol 5.0 register: the reader of the record type, kept under an
// identifier of its own from beginReadRecords to endReadRecords.
#include "protocol50/orbek50_fiscal_printer.h"

#include "fiscal_printer/report/complex_attribute_report.h"
#include "fiscal_printer/report/settings_report.h"
#include "librvk10_constants.h"
#include "services/orbek50_device_services.h"
#include "utils/os_utils.h"
#include "utils/string_property.h"

namespace Rvk10::FiscalPrinter::Orbek {

void Orbek50FiscalPrinter::beginReadRecords(const Utils::Properties &input, Utils::Properties &output,
                                            const Utils::Properties &)
{
    std::unique_ptr<AbstractReport> report(services().createReport(input));
    if (!report) {
        // The record types served by the readers of the driver core.
        switch (requiredInput(input, LIBRVK_PARAM_RECORDS_TYPE).asInteger()) {
        case LIBRVK_RT_PARSE_COMPLEX_ATTR:
            report = std::make_unique<ComplexAttributeReport>(requiredInput(input, LIBRVK_PARAM_TAG_VALUE).asArray());
            break;
        case LIBRVK_RT_SETTINGS:
            report = std::make_unique<SettingsReport>(this);
            break;
        default:
            throw Utils::Exception(LIBRVK_ERROR_NOT_SUPPORTED, std::wstring());
        }
    }
    report->beginReport(output);
    const std::wstring id = Utils::OSUtils::generateUniqueString();
    m_records[id] = std::move(report);
    output.push_back(new Utils::StringProperty(LIBRVK_PARAM_RECORDS_ID, id));
    m_lastRecordsIdText = id;
}

std::map<std::wstring, std::unique_ptr<AbstractReport>>::iterator
Orbek50FiscalPrinter::recordsReader(const Utils::Properties &input)
{
    // Without an identifier: the reading begun last, even when it has ended since.
    const Utils::Property *given = optionalInput(input, LIBRVK_PARAM_RECORDS_ID);
    const auto found = m_records.find(given ? given->asString() : m_lastRecordsIdText);
    if (found == m_records.end())
        throw Utils::Exception(LIBRVK_ERROR_INVALID_RECORDS_ID, std::wstring());
    return found;
}

void Orbek50FiscalPrinter::readNextRecord(const Utils::Properties &input, Utils::Properties &output,
                                          const Utils::Properties &)
{
    recordsReader(input)->second->nextRecord(output);
}

void Orbek50FiscalPrinter::endReadRecords(const Utils::Properties &input, Utils::Properties &,
                                          const Utils::Properties &)
{
    const auto found = recordsReader(input);
    // The reader goes whatever its end says.
    const std::unique_ptr<AbstractReport> report = std::move(found->second);
    m_records.erase(found);
    report->endReport();
}

}
