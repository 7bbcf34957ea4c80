// The cliche of a protocol 5.0 device: read from its markup as lines, and the lines changed
// through the cliche settings written back as markup when the settings are committed.
#include "protocol50/orbek50_fiscal_printer.h"

#include "librvk10_constants.h"
#include "protocol50/orbek50_cliche_markup.h"
#include "protocol50/orbek50_fields.h"
#include "utils/encodings.h"

namespace Rvk10::FiscalPrinter::Orbek {

namespace {

bool endsWith(const std::wstring &text, const std::wstring &end)
{
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

void dropEnd(std::wstring &text, std::size_t count)
{
    text.erase(text.size() - count);
}

}

std::vector<std::wstring> Orbek50FiscalPrinter::loadCliche(std::wstring *rawText)
{
    const Fields answer = querySystem(')', 'D');
    const std::wstring raw =
        answer.empty() ? std::wstring()
                       : Utils::Encodings::to_wchar(Orbek50Fields::string(answer[0]), Utils::Encodings::CP866);
    if (rawText)
        *rawText = raw;
    return Orbek50ClicheMarkup::decode(raw);
}

bool Orbek50FiscalPrinter::saveCliche()
{
    if (clicheLines.empty())
        return false;
    std::wstring raw;
    std::vector<std::wstring> lines = loadCliche(&raw);
    for (const auto &[index, text] : clicheLines) {
        if (static_cast<std::size_t>(index) >= lines.size())
            lines.resize(static_cast<std::size_t>(index) + 1);
        lines[static_cast<std::size_t>(index)] = text;
    }
    while (!lines.empty() && lines.back().empty())
        lines.pop_back();
    const int width = static_cast<int>(getPaperInfo(-1).first & 0xFFFFFFFFu);
    std::wstring text;
    for (const std::wstring &line : lines)
        text += Orbek50ClicheMarkup::encode(line, width) + L"\\n";

    // The tokens the device text ends with are kept; those it lacks are not added.
    std::wstring old = raw;
    bool oldZ = false, oldLeft = false;
    while (true) {
        if (endsWith(old, L"\\z")) {
            oldZ = true;
            dropEnd(old, 2);
        } else if (endsWith(old, L"\\al")) {
            oldLeft = true;
            dropEnd(old, 3);
        } else {
            break;
        }
    }
    while (true) {
        if (endsWith(text, L"\\n"))
            dropEnd(text, 2);
        else if (endsWith(text, L"\\z") && !oldZ)
            dropEnd(text, 2);
        else if (endsWith(text, L"\\al") && !oldLeft)
            dropEnd(text, 3);
        else
            break;
    }
    if (text == raw) {
        clicheLines.clear();
        return false;
    }
    // The pending lines go once the register has them: a write that fails (a lost link, a
    // text too long) keeps them for the next commit.
    try {
        querySystem(')', 'd', {Orbek50Fields::text(Utils::Encodings::to_char(text, Utils::Encodings::CP866))});
    } catch (const Utils::Exception &error) {
        if (error.code() == LIBRVK_ERROR_INVALID_COMMAND_LENGTH)
            throw Utils::Exception(LIBRVK_ERROR_CLICHE_TOO_LONG, std::wstring());
        throw;
    }
    clicheLines.clear();
    return true;
}

}
