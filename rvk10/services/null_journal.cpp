#include "services/null_journal.h"

#include "librvk10_constants.h"
#include "utils/exception.h"

namespace Rvk10::FiscalPrinter::Journal {

namespace {

[[noreturn]] void notSupported()
{
    throw Utils::Exception(LIBRVK_ERROR_NOT_SUPPORTED, std::wstring());
}

}

void NullJournal::writeDocumentLines(const std::wstring &, int, int, const std::vector<DocumentLine> &, long)
{
    notSupported();
}

std::vector<IJournal::Document> NullJournal::getDocumentsLinesByNumbers(const std::wstring &, unsigned, unsigned)
{
    notSupported();
}

std::vector<IJournal::Document> NullJournal::getDocumentsLinesByShifts(const std::wstring &, unsigned, unsigned)
{
    notSupported();
}

void NullJournal::writeDocument(const std::wstring &, int, int, const Utils::CmdBuf &, long)
{
    notSupported();
}

std::vector<Utils::CmdBuf> NullJournal::getDocumentsByNumbers(const std::wstring &, unsigned, unsigned)
{
    notSupported();
}

std::vector<Utils::CmdBuf> NullJournal::getDocumentsByShifts(const std::wstring &, unsigned, unsigned)
{
    notSupported();
}

}
