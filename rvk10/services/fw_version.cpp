#include "services/fw_version.h"

#include <cwctype>
#include <vector>

#include "utils/string_utils.h"

namespace Rvk10::FiscalPrinter::Orbek {

namespace {

// A decimal number of 16 bits that makes up the whole piece (leading white space allowed),
// else 0.
std::uint16_t pieceNumber(const std::wstring &piece)
{
    std::size_t at = 0;
    while (at < piece.size() && std::iswspace(piece[at]))
        ++at;
    if (at == piece.size())
        return 0;
    unsigned value = 0;
    for (; at < piece.size(); ++at) {
        if (piece[at] < L'0' || piece[at] > L'9')
            return 0;
        value = value * 10 + static_cast<unsigned>(piece[at] - L'0');
        if (value > 0xFFFF)
            return 0;
    }
    return static_cast<std::uint16_t>(value);
}

std::vector<std::wstring> pieces(const std::wstring &text, wchar_t separator)
{
    std::vector<std::wstring> result(1);
    for (wchar_t c : text) {
        if (c == separator)
            result.emplace_back();
        else
            result.back() += c;
    }
    return result;
}

}

FwVersion FwVersion::fromString(const std::wstring &text)
{
    if (text.empty() || text == L"5.0.0")
        return FwVersion();
    const std::vector<std::wstring> numbers = pieces(pieces(text, L'-').front(), L'.');
    if (numbers.size() != 3)
        return FwVersion(0, 0, 0, text);
    return FwVersion(pieceNumber(numbers[0]), pieceNumber(numbers[1]), pieceNumber(numbers[2]), text);
}

std::wstring FwVersion::asString() const
{
    if (!m_text.empty())
        return m_text;
    return Utils::StringUtils::format(L"%d.%d.%d", m_major, m_minor, m_patch);
}

}
