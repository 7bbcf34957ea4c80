#pragma once

#include <memory>

#include "services/orbek50_device_access.h"
#include "services/orbek50_fwversion_info.h"
#include "services/orbek50_nonfiscal_emulator.h"
#include "services/orbek50_receipt_calculator.h"

namespace Rvk10::FiscalPrinter {
class AbstractReport;
}

namespace Rvk10::FiscalPrinter::Orbek {

// The services a protocol 5.0 device object owns, one each, and the one call of each device
// operation that uses them: the receipt size estimate, the non-fiscal answers of the fiscal
// storage queries, the software versions, the record readers and the conversion of the
// electronic journal.
class Orbek50DeviceServices {
public:
    explicit Orbek50DeviceServices(Orbek50FiscalPrinter &printer,
                                   const NonFiscalPlaceholders &placeholders = NonFiscalPlaceholders());

    // The non-fiscal answer of a fiscal storage query; false when the device must ask its
    // fiscal storage (a registered device, or a query with no emulated answer).
    bool queryFNData(const Utils::Properties &input, Utils::Properties &output, const Utils::Properties &user);
    // True while the register works in non-fiscal mode.
    bool nonFiscalMode() { return m_emulator.isAvailable(); }

    // The receipt operations feed the estimate and report LIBRVK_PARAM_RECEIPT_SIZE and
    // LIBRVK_PARAM_RECEIPT_PERCENTAGE_SIZE.
    void receiptOpened(const Utils::Properties &input, Utils::Properties &output);
    void itemRegistered(const Utils::Properties &input, Utils::Properties &output);
    void paymentAdded(const Utils::Properties &input, Utils::Properties &output);

    // The device's own reader of a record type (owned by the caller), or null.
    AbstractReport *createReport(const Utils::Properties &input);
    // The last document of the journal image as LIBRVK_PARAM_TLV_LIST.
    void lastDocumentJournal(const Utils::CmdBuf &journal, Utils::Properties &output);

    Orbek50FwVersionInfo &versions() { return m_versions; }
    // The services' view of the device, for the engines the device makes on it.
    IOrbek50Device &device() { return m_access; }
    Orbek50ReceiptCalculator &receiptCalculator() { return m_calculator; }

private:
    void reportReceiptSize(Utils::Properties &output) const;

    Orbek50DeviceAccess m_access;
    Orbek50ReceiptCalculator m_calculator;
    Orbek50NonFiscalEmulator m_emulator;
    Orbek50FwVersionInfo m_versions;
};

}
