#pragma once

#include <string>
#include <vector>

#include "fiscal_printer/report/abstract_report.h"
#include "librvk10_constants.h"
#include "utils/exception.h"

namespace Rvk10::FiscalPrinter {

// A reader whose records are a list filled by readAll() and handed out in order.
template<typename Record>
class ListReport : public AbstractReport {
public:
    void beginReport(Utils::Properties &out) override
    {
        readAll();
        m_cursor = 0;
        headerOutputs(out);
    }

    void nextRecord(Utils::Properties &out) override
    {
        if (m_cursor >= m_records.size())
            throw Utils::Exception(LIBRVK_ERROR_NO_MORE_DATA, std::wstring());
        out.reset();
        recordOutputs(m_records[m_cursor++], out);
    }

    void endReport() override
    {
        m_records.clear();
        m_cursor = 0;
    }

protected:
    // Fills the records (and the header fields) from the device.
    virtual void readAll() = 0;
    virtual void headerOutputs(Utils::Properties &) {}
    virtual void recordOutputs(const Record &record, Utils::Properties &out) = 0;

    std::vector<Record> &records() { return m_records; }

private:
    std::vector<Record> m_records;
    std::size_t m_cursor = 0;
};

}
