// The last document of the register's own journal, as the fiscal document's TLV data.
#include "protocol50/orbek50_fiscal_printer.h"

#include "librvk10_constants.h"
#include "services/orbek50_device_services.h"

namespace Rvk10::FiscalPrinter::Orbek {

namespace {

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

    const Utils::CmdBuf journal = readLastJournalDocument();
    services().lastDocumentJournal(journal, output);
}

}
