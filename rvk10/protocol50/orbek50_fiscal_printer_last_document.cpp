// The last document of the register's own journal, as the fiscal document's TLV data.
#include "protocol50/orbek50_fiscal_printer.h"

#include "librvk10_constants.h"
#include "services/orbek50_device_services.h"

namespace Rvk10::FiscalPrinter::Orbek {

namespace {

// The journal image of one document stays far below this; a register whose pieces do not end
// is refused instead of read for ever.
constexpr std::size_t JOURNAL_IMAGE_LIMIT = 1024 * 1024;
// Where the fiscal storage status keeps the last document number (32-bit, little-endian).
constexpr std::size_t LAST_DOCUMENT_OFFSET = 26;

}

void Orbek50FiscalPrinter::getLastDocumentJournal(const Utils::Properties &, Utils::Properties &output,
                                                  const Utils::Properties &)
{
    Utils::CmdBuf status;
    try {
        status = runFNCommand(0x30, Utils::CmdBuf(), -1);
    } catch (const Utils::Exception &) {
        return;
    }
    if (status.size() < LAST_DOCUMENT_OFFSET + 4)
        return;
    std::uint32_t lastDocument = 0;
    for (std::size_t i = 0; i < 4; ++i)
        lastDocument |= static_cast<std::uint32_t>(status.constData()[LAST_DOCUMENT_OFFSET + i]) << (8 * i);
    if (lastDocument == 0)
        return;

    Utils::CmdBuf journal;
    queryFiscal('R', '1');
    try {
        for (;;) {
            const Fields piece = queryFiscal('R', '2');
            if (piece.empty() || piece.front().empty())
                break;
            journal.append(piece.front());
            if (journal.size() > JOURNAL_IMAGE_LIMIT)
                throw Utils::Exception(LIBRVK_ERROR_INCORRECT_DATA, std::wstring());
        }
    } catch (const Utils::Exception &) {
        try {
            queryFiscal('R', '3');
        } catch (const Utils::Exception &) {
            // The reading's own error is the one to report.
        }
        throw;
    }
    queryFiscal('R', '3');
    services().lastDocumentJournal(journal, output);
}

}
