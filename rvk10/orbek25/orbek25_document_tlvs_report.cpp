#include "orbek25/orbek25_document_tlvs_report.h"

#include "librvk10_constants.h"
#include "orbek25/orbek25_bytes.h"
#include "orbek25/orbek25_fiscal_printer.h"
#include "utils/exception.h"
#include "utils/time_utils.h"
#include "utils/tlv.h"

namespace Rvk10::FiscalPrinter::Orbek {

namespace {

constexpr int READING_PASSES = 5;
// A document's attributes fit in a few kilobytes; a storage that keeps answering is cut off.
constexpr std::size_t MAX_TLV_BYTES = 1 << 20;

}

Utils::CmdBuf OrbekDocumentTLVSReport::readStorageBlocks(OrbekFiscalPrinter *printer, unsigned char next)
{
    const unsigned char command[] = {0xA4, next};
    Utils::CmdBuf data;
    for (;;) {
        Utils::CmdBuf answer;
        try {
            answer = printer->query(Utils::CmdBuf(command, sizeof(command)), -1, 0);
        } catch (const Utils::Exception &e) {
            if (e.code() == LIBRVK_ERROR_FN_NO_MORE_DATA)
                return data;
            throw;
        }
        if (answer.size() <= 2)
            throw Utils::Exception(LIBRVK_ERROR_INTERNAL, L"Пустой блок данных ФН");
        data += answer.mid(2, answer.size() - 2);
        if (data.size() > MAX_TLV_BYTES)
            throw Utils::Exception(LIBRVK_ERROR_INTERNAL, L"Документ ФН слишком длинный");
    }
}

void OrbekDocumentTLVSReport::doReadAll()
{
    unsigned char open[] = {0xA4, 0x45, 0, 0, 0, 0};
    const auto number = static_cast<std::uint32_t>(documentNumber());
    for (int i = 0; i < 4; ++i)
        open[2 + i] = static_cast<unsigned char>(number >> (8 * i));
    const Utils::CmdBuf answer = m_printer->query(Utils::CmdBuf(open, sizeof(open)), -1, 0);
    m_documentType = static_cast<int>(Orbek25Bytes::littleEndian(answer, 2, 2));
    m_documentSize = static_cast<int>(Orbek25Bytes::littleEndian(answer, 4, 2));
    records() = Utils::TLV::decode(readStorageBlocks(m_printer, 0x46));
}

void OrbekDocumentTLVSReport::readAll()
{
    for (int pass = 1;; ++pass) {
        try {
            doReadAll();
            return;
        } catch (const Utils::Exception &e) {
            if (e.code() != LIBRVK_ERROR_FN_QUERY_INTERRUPTED)
                throw;
            if (pass >= READING_PASSES)
                throw Utils::Exception(LIBRVK_ERROR_FN_QUERY_INTERRUPTED, std::wstring());
        }
        Utils::TimeUtils::msleep(m_printer->timings().fnRetryPauseMs);
    }
}

}
