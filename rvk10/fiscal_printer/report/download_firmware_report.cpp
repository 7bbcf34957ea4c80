#include "fiscal_printer/report/download_firmware_report.h"

#include "librvk10_constants.h"
#include "utils/array_property.h"
#include "utils/exception.h"

namespace Rvk10::FiscalPrinter {

DownloadFirmwareReport::DownloadFirmwareReport(unsigned int chunkSize) : m_chunkSize(chunkSize)
{
    if (chunkSize == 0)
        throw Utils::Exception(LIBRVK_ERROR_INVALID_PARAM, L"Размер блока прошивки должен быть больше нуля");
}

void DownloadFirmwareReport::beginReport(Utils::Properties &)
{
    m_offset = 0;
    m_data.clear();
    readAll();
}

void DownloadFirmwareReport::nextRecord(Utils::Properties &out)
{
    if (m_offset >= m_data.size())
        throw Utils::Exception(LIBRVK_ERROR_NO_MORE_DATA, std::wstring());
    out.reset();
    out.push_back(new Utils::ArrayProperty(LIBRVK_PARAM_FIRMWARE_CHUNK_DATA, m_data.mid(m_offset, m_chunkSize)));
    m_offset += m_chunkSize;
}

void DownloadFirmwareReport::endReport()
{
    m_data.clear();
    m_offset = 0;
}

}
