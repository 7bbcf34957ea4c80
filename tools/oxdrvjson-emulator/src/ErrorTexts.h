#pragma once

#include <cstdint>
#include <map>
#include <string>

namespace emu {

// The texts the register gives for its error bytes (command 0x6B), loaded from
// data/error-texts.tsv and kept in Windows-1251.
class ErrorTexts {
public:
    bool load(const std::string& text, std::string& error);
    // The text of a code; a generic text for a code the register does not know.
    std::string text(uint8_t code) const;

private:
    std::map<uint8_t, std::string> m_texts;
};

} // namespace emu
