#include "services/orbek50_device_services.h"

#include "librvk10_constants.h"
#include "services/orbek50_electronic_journal.h"
#include "services/orbek50_reports.h"
#include "utils/array_property.h"
#include "utils/exception.h"
#include "utils/integer_property.h"

namespace Rvk10::FiscalPrinter::Orbek {

Orbek50DeviceServices::Orbek50DeviceServices(Orbek50FiscalPrinter &printer, const NonFiscalPlaceholders &placeholders)
    : m_access(printer), m_calculator(&m_access), m_emulator(&m_access, placeholders), m_versions(&m_access)
{
}

bool Orbek50DeviceServices::queryFNData(const Utils::Properties &input, Utils::Properties &output,
                                        const Utils::Properties &user)
{
    try {
        m_emulator.fnQueryData(input, output, user);
        return true;
    } catch (const Utils::Exception &error) {
        if (error.code() != LIBRVK_ERROR_NOT_SUPPORTED)
            throw;
        return false;
    }
}

void Orbek50DeviceServices::reportReceiptSize(Utils::Properties &output) const
{
    output.push_back(new Utils::IntegerProperty(LIBRVK_PARAM_RECEIPT_SIZE, m_calculator.currentSize()));
    output.push_back(new Utils::IntegerProperty(LIBRVK_PARAM_RECEIPT_PERCENTAGE_SIZE,
                                                static_cast<std::uint32_t>(m_calculator.currentPercent())));
}

void Orbek50DeviceServices::receiptOpened(const Utils::Properties &input, Utils::Properties &output)
{
    m_calculator.openReceipt(input);
    reportReceiptSize(output);
}

void Orbek50DeviceServices::itemRegistered(const Utils::Properties &input, Utils::Properties &output)
{
    m_calculator.registration(input);
    reportReceiptSize(output);
}

void Orbek50DeviceServices::paymentAdded(const Utils::Properties &input, Utils::Properties &output)
{
    m_calculator.payment(input);
    reportReceiptSize(output);
}

AbstractReport *Orbek50DeviceServices::createReport(const Utils::Properties &input)
{
    return Orbek50Reports::create(&m_access, input);
}

void Orbek50DeviceServices::lastDocumentJournal(const Utils::CmdBuf &journal, Utils::Properties &output)
{
    ElectronicJournal converter(&m_access);
    output.push_back(new Utils::ArrayProperty(LIBRVK_PARAM_TLV_LIST, converter.toTLV(journal)));
}

}
