#pragma once

#include "fiscal_printer/report/abstract_report.h"
#include "utils/cmdbuf.h"

namespace Rvk10::FiscalPrinter {

// A firmware image read from the register and handed out in chunks (records type 3). A
// chunk size of 0 is refused when the reader is made.
class DownloadFirmwareReport : public AbstractReport {
public:
    explicit DownloadFirmwareReport(unsigned int chunkSize);
    unsigned int chunkSize() const { return m_chunkSize; }

    void beginReport(Utils::Properties &out) override;
    void nextRecord(Utils::Properties &out) override;
    void endReport() override;

protected:
    virtual void readAll() = 0;
    Utils::CmdBuf &data() { return m_data; }

private:
    Utils::CmdBuf m_data;
    std::size_t m_offset = 0;
    unsigned int m_chunkSize;
};

}
