#pragma once

#include <string>

namespace emu {

// Conversions between UTF-8 (control interface, data files) and the register's
// single-byte code pages: Windows-1251 for device texts, code page 866 for the
// fiscal storage's texts. Characters without a place become '?'.
class TextCodec {
public:
    static std::string utf8ToCp1251(const std::string& text);
    static std::string cp1251ToUtf8(const std::string& text);
    static std::string utf8ToCp866(const std::string& text);
    static std::string cp866ToUtf8(const std::string& text);
};

} // namespace emu
