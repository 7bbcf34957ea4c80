#pragma once

#include "fiscal_printer/report/download_firmware_report.h"

namespace Rvk10::FiscalPrinter::Orbek {

class OrbekFiscalPrinter;

// The firmware image of a protocol 2.x register, read in its programming mode (9Ch 01h, then
// 84h until the register has no more).
class OrbekDownloadFirmwareReport : public DownloadFirmwareReport {
public:
    OrbekDownloadFirmwareReport(OrbekFiscalPrinter *printer, unsigned int chunkSize)
        : DownloadFirmwareReport(chunkSize), m_printer(printer)
    {
    }

protected:
    void readAll() override;

private:
    OrbekFiscalPrinter *m_printer;
};

}
