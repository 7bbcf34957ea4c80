// Cliche lines of a protocol 2.x register: their stored form read and written, and the
// register's automatic cliche switched on and off.
#include <algorithm>

#include "librvk10_constants.h"
#include "utils/logger.h"
#include "orbek25/orbek25_fiscal_printer.h"
#include "utils/bool_property.h"
#include "utils/encodings.h"
#include "utils/exception.h"
#include "utils/string_conversions.h"
#include "utils/string_utils.h"

namespace Rvk10::FiscalPrinter::Orbek {

using Utils::CmdBuf;
using Utils::Exception;

namespace {

constexpr wchar_t PICTURE_MARK = L'\u00B6';   // ¶
constexpr wchar_t DOUBLE_WIDTH = L'\u00BB';   // »
// A stored picture is marked 0xFD and a written one 0x0A. The three bytes after the marker have
// the same layout in both: picture number, then offset, high byte first.
constexpr unsigned char STORED_PICTURE = 0xFD;
constexpr unsigned char WRITTEN_PICTURE = 0x0A;

Exception clicheFormatError()
{
    return Exception(LIBRVK_ERROR_INVALID_CLICHE_FORMAT, std::wstring());
}

// Takes plain decimal digits only: an empty text, a sign or a space leaves ok false. The caller
// rejects that for a picture number but goes on to try an alignment word for an offset.
int clicheNumber(const std::wstring &text, bool *ok)
{
    *ok = false;
    if (text.empty() || text.find_first_not_of(L"0123456789") != std::wstring::npos)
        return 0;
    return Utils::StringUtils::fromWString<int>(text, ok);
}

// The register's automatic cliche: settings 62 and 69 (false: automatic, true: by the driver).
void switchCliche(OrbekFiscalPrinter &device, const wchar_t *line, bool manual)
{
    Logger::instance()->info(FiscalPrinter::TAG, L"%ls", line);
    // Best effort: a failed write is swallowed, so callers see no error, and a throw on 62 leaves
    // 69 unwritten.
    try {
        const Utils::BoolProperty value(LIBRVK_PARAM_SETTING_VALUE, manual);
        device.doWriteSettingHighIfCan(62, value);
        device.doWriteSettingHighIfCan(69, value);
    } catch (...) {
    }
}

}

std::wstring OrbekFiscalPrinter::parseClicheLine(const CmdBuf &line)
{
    // The marker makes the whole line a picture, whatever text surrounds it. Bytes FD 05 01 2C
    // give 0x012C = 300 and the text "¶5,300¶".
    const int marker = line.find(STORED_PICTURE);
    if (marker >= 0) {
        const int picture = line[marker + 1];
        const int offset = line[marker + 2] << 8 | line[marker + 3];
        return Utils::StringUtils::format(L"\u00B6%d,%d\u00B6", picture, offset);
    }
    std::wstring text = line.asString(Utils::Encodings::P2_STORED);
    // A tab is shown as "»"; prepareClicheLine turns it back, so the two replacements must stay a
    // pair.
    Utils::StringUtils::replace(text, L"\t", std::wstring(1, DOUBLE_WIDTH));
    return text;
}

CmdBuf OrbekFiscalPrinter::prepareClicheLine(const std::wstring &text)
{
    const auto open = text.find(PICTURE_MARK);
    const auto close = open == std::wstring::npos ? open : text.find(PICTURE_MARK, open + 1);
    // Without a closed picture mark-up the line is text (a lone "¶" is printed as it stands).
    if (close == std::wstring::npos) {
        std::wstring plain = text;
        Utils::StringUtils::replace(plain, std::wstring(1, DOUBLE_WIDTH), L"\t");
        return CmdBuf::fromString(plain, Utils::Encodings::P2_TEXT);
    }
    const std::wstring inner = text.substr(open + 1, close - open - 1);
    const auto comma = inner.find(L',');
    // Exactly one comma is accepted: "5" and "5,1,2" are both format errors.
    if (comma == std::wstring::npos || inner.find(L',', comma + 1) != std::wstring::npos)
        throw clicheFormatError();
    bool ok = false;
    const int picture = clicheNumber(inner.substr(0, comma), &ok);
    if (!ok)
        throw clicheFormatError();
    // Width 0 stands for a size that could not be read. The line is still built then, and an
    // offset that is not a number becomes 0 without its word being examined.
    int width = 0;
    try {
        getPictureInfo(picture, &width, nullptr);
    } catch (const Exception &) {
        width = 0;
    }
    const std::wstring where = inner.substr(comma + 1);
    int offset = clicheNumber(where, &ok);
    if (!ok) {
        offset = 0;
        // On a line of 576 pixels a picture 200 wide gets offset 188 for "center" and 376 for
        // "right"; "left" keeps the 0 set above.
        if (width != 0) {
            if (where == L"center")
                offset = (std::max(m_receiptLinePixels, 0) - width) / 2;
            else if (where == L"right")
                offset = std::max(m_receiptLinePixels, 0) - width;
            else if (where != L"left")
                throw clicheFormatError();
        }
    }
    const unsigned char bytes[] = {WRITTEN_PICTURE, static_cast<unsigned char>(picture),
                                   static_cast<unsigned char>(offset >> 8), static_cast<unsigned char>(offset)};
    return CmdBuf(bytes, sizeof(bytes));
}

void OrbekFiscalPrinter::enableAutoCliche()
{
    switchCliche(*this, L"Включаем автоматическое управление печатью клише...", false);
}

void OrbekFiscalPrinter::disableAutoCliche()
{
    switchCliche(*this, L"Переходим в ручное управление печатью клише...", true);
}

}
