/*
 * Reads the last printed document line by line and decodes each answer into text and font
 * attributes. The reader notes the current mode, switches to mode 2, repeats one command until the
 * register reports no more data, and enters the noted mode again on every way out.
 */
#include "orbek25/orbek25_last_document_report.h"

#include "librvk10_constants.h"
#include "orbek25/orbek25_bytes.h"
#include "orbek25/orbek25_fiscal_printer.h"
#include "utils/encodings.h"
#include "utils/exception.h"
#include "utils/string_utils.h"

namespace Rvk10::FiscalPrinter::Orbek {

namespace {

// A line answer is 55h, the result code, then the data; the text starts at data byte 11.
constexpr int LINE_DATA = 2;
// Comes to 13, counted from the start of the raw answer.
constexpr int LINE_TEXT = LINE_DATA + 11;
// Every line of a document is one answer; a register that never says "no more" is cut off.
constexpr int MAX_DOCUMENT_LINES = 100000;

DocumentLine lastDocumentLine(const Utils::CmdBuf &answer)
{
    DocumentLine line;
    // An answer of exactly 13 bytes carries no text and gives an empty line; its attributes are
    // still read.
    if (answer.size() > static_cast<std::size_t>(LINE_TEXT)) {
        std::wstring text = answer.mid(LINE_TEXT, answer.size() - LINE_TEXT).asString(Utils::Encodings::P2_TEXT);
        Utils::StringUtils::replace(text, L"Ў", L"≡");
        Utils::StringUtils::replace(text, L"ї", L"♠");
        line.text = text;
    }
    line.font = Orbek25Bytes::at(answer, LINE_DATA + 2);
    const int size = Orbek25Bytes::at(answer, LINE_DATA + 3);
    // Size 4 is wide, 1 is high and 5 is both.
    line.doubleWidth = size == 4 || size == 5;
    line.doubleHeight = size == 1 || size == 5;
    line.linespacing = Orbek25Bytes::at(answer, LINE_DATA + 4);
    line.brightness = Orbek25Bytes::at(answer, LINE_DATA + 5);
    return line;
}

}

void OrbekLastDocumentReport::readAll()
{
    records().clear();
    int mode = 0;
    // When the mode cannot be read, mode 0 is the one entered afterwards.
    try {
        mode = m_printer->getMode(100) & 0x0F;
    } catch (const Utils::Exception &) {
        mode = 0;
    }
    struct ModeRestored {
        OrbekFiscalPrinter *printer;
        int mode;
        // Failures are swallowed because an exception leaving a destructor would end the program.
        ~ModeRestored()
        {
            try {
                printer->setMode(mode);
            } catch (const Utils::Exception &) {
            }
        }
    } restored{m_printer, mode};
    m_printer->setMode(2);
    unsigned char command[] = {0xC3, 0x03, 0x00, 0x00};
    for (int count = 0;; ++count) {
        if (count >= MAX_DOCUMENT_LINES)
            throw Utils::Exception(LIBRVK_ERROR_INTERNAL, L"Документ слишком длинный");
        Utils::CmdBuf answer;
        try {
            answer = m_printer->query(Utils::CmdBuf(command, sizeof(command)), -1, 0);
        } catch (const Utils::Exception &e) {
            // The normal end of the document, not a failure.
            if (e.code() == LIBRVK_ERROR_NO_MORE_DATA)
                return;
            throw;
        }
        records().push_back(lastDocumentLine(answer));
        // The first request carries 03h, all later ones 02h.
        command[1] = 0x02;
    }
}

}
