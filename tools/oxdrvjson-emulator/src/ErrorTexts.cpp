#include "ErrorTexts.h"

#include "Bytes.h"
#include "TextCodec.h"


namespace emu {

bool ErrorTexts::load(const std::string& text, std::string& error)
{
    return forEachDataLine(text, [&](int lineNumber, const std::string& line) {
        size_t tab = line.find('\t');
        uint64_t code = 0;
        if (tab == std::string::npos || !parseNumber(line.substr(0, tab), code) || code > 255) {
            error = "error texts, line " + std::to_string(lineNumber) + ": malformed";
            return false;
        }
        m_texts[static_cast<uint8_t>(code)] = TextCodec::utf8ToCp1251(line.substr(tab + 1));
        return true;
    });
}

std::string ErrorTexts::text(uint8_t code) const
{
    auto it = m_texts.find(code);
    if (it != m_texts.end())
        return it->second;
    return TextCodec::utf8ToCp1251("Неизвестная ошибка");
}

} // namespace emu
