#pragma once

#include <functional>

#include "fiscal_printer/report/document_tlvs_report.h"

namespace Rvk10::FiscalPrinter::Orbek {

class IOrbek50Device;

// The attributes of a document of the fiscal storage by its number. A download whose bytes do
// not add up to the announced size counts as interrupted (178) and is read again, five times
// at most, with a pause after each interrupted attempt.
class Orbek50DocumentTLVSReport : public DocumentTLVSReport {
public:
    static constexpr int ATTEMPTS = 5;
    static constexpr int RETRY_PAUSE_MS = 200;

    // `pause` waits the given milliseconds (tests pass a recorder).
    Orbek50DocumentTLVSReport(IOrbek50Device *device, int documentNumber,
                              std::function<void(int)> pause = {});

    int documentType() override { return m_documentType; }
    int documentSize() override { return m_documentSize; }

protected:
    void readAll() override;
    void doReadAll();

private:
    IOrbek50Device *m_device;
    std::function<void(int)> m_pause;
    int m_documentType = 0;
    int m_documentSize = 0;
};

}
