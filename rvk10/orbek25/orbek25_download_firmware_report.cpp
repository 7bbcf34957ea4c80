#include "orbek25/orbek25_download_firmware_report.h"

#include "librvk10_constants.h"
#include "orbek25/orbek25_fiscal_printer.h"
#include "utils/exception.h"

namespace Rvk10::FiscalPrinter::Orbek {

namespace {

// No register's image comes near this; one that keeps sending is cut off.
constexpr std::size_t MAX_FIRMWARE_BYTES = 64u << 20;

}

void OrbekDownloadFirmwareReport::readAll()
{
    data().clear();
    m_printer->setMode(4);
    const unsigned char start[] = {0x9C, 0x01};
    m_printer->query(Utils::CmdBuf(start, sizeof(start)), -1, 0);
    const unsigned char next[] = {0x84};
    for (;;) {
        Utils::CmdBuf answer;
        try {
            answer = m_printer->query(Utils::CmdBuf(next, sizeof(next)), -1, 0);
        } catch (const Utils::Exception &e) {
            if (e.code() == LIBRVK_ERROR_NO_MORE_DATA)
                return;
            throw;
        }
        if (answer.size() <= 2)
            throw Utils::Exception(LIBRVK_ERROR_INTERNAL, L"Пустой блок прошивки");
        data() += answer.mid(2, answer.size() - 2);
        if (data().size() > MAX_FIRMWARE_BYTES)
            throw Utils::Exception(LIBRVK_ERROR_INTERNAL, L"Прошивка слишком длинная");
    }
}

}
