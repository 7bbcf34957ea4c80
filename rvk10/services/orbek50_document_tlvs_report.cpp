#include "services/orbek50_document_tlvs_report.h"

#include "librvk10_constants.h"
#include "services/little_endian_reader.h"
#include "services/orbek50_device.h"
#include "services/orbek50_fn_blocks.h"
#include "services/orbek50_journal_values.h"
#include "utils/exception.h"
#include "utils/time_utils.h"

namespace Rvk10::FiscalPrinter::Orbek {

Orbek50DocumentTLVSReport::Orbek50DocumentTLVSReport(IOrbek50Device *device, int documentNumber,
                                                     std::function<void(int)> pause)
    : DocumentTLVSReport(documentNumber)
    , m_device(device)
    , m_pause(pause ? std::move(pause) : [](int ms) { Utils::TimeUtils::msleep(ms); })
{
}

void Orbek50DocumentTLVSReport::readAll()
{
    for (int attempt = 0; attempt < ATTEMPTS; ++attempt) {
        try {
            doReadAll();
            return;
        } catch (const Utils::Exception &error) {
            if (error.code() != LIBRVK_ERROR_FN_QUERY_INTERRUPTED)
                throw;
            m_pause(RETRY_PAUSE_MS);
        }
    }
    throw Utils::Exception(LIBRVK_ERROR_FN_QUERY_INTERRUPTED, std::wstring());
}

void Orbek50DocumentTLVSReport::doReadAll()
{
    const Utils::CmdBuf head =
        m_device->runFNCommand(0x45, toBuffByInt<std::uint32_t>(static_cast<std::uint32_t>(documentNumber())), -1);
    const LittleEndianReader answer(head.constData(), head.size(), LIBRVK_ERROR_INCORRECT_DATA);
    m_documentType = answer.u16(0);
    m_documentSize = answer.u16(2);
    const Utils::CmdBuf data = readFnBlocks(m_device, 0x46, static_cast<std::size_t>(m_documentSize));
    if (data.size() != static_cast<std::size_t>(m_documentSize))
        throw Utils::Exception(LIBRVK_ERROR_FN_QUERY_INTERRUPTED, std::wstring());
    records() = Utils::TLV::decode(data);
}

}
