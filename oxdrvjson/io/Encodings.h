#pragma once
// Texts of the register: Windows-1251 in commands, answers and tables, code
// page 866 in fiscal tag texts; the library's callers speak UTF-8. Register
// texts travel in their own string types so that UTF-8 cannot reach the
// register unconverted.

#include <string>
#include <vector>

namespace oxtools {

struct _cp1251_char_traits : std::char_traits<char> {};
struct _cp866_char_traits : std::char_traits<char> {};

using cp1251_string = std::basic_string<char, _cp1251_char_traits>;
using cp866_string = std::basic_string<char, _cp866_char_traits>;

class Encodings {
public:
    struct hex_encoder_config {
        bool lowercase = false;
        bool separator = false;
    };

    // Characters that Windows-1251 lacks, invalid UTF-8 and a sequence cut at
    // the end each become one replacement character ('?' when none is given);
    // the rest of the text is always converted. The flag is false when a
    // character had to be replaced without an explicit replacement.
    static cp1251_string utf8_to_cp1251(const std::string& text, bool* ok = nullptr, char replacement = 0);
    // Every byte converts; the unassigned byte 0x98 becomes '?' (flag false).
    static std::string cp1251_to_utf8(const cp1251_string& text, bool* ok = nullptr);
    static cp866_string cp1251_to_cp866(const cp1251_string& text);
    static cp1251_string cp866_to_cp1251(const cp866_string& text);
    static cp866_string utf8_to_cp866(const std::string& text);
    static std::string cp866_to_utf8(const cp866_string& text);

    // The value of one hexadecimal digit (either case); -1 for another character.
    static int hex_digit(char c);
    static std::vector<unsigned char> hex_to_data(const std::string& text);
    static std::string data_to_hex(const std::vector<unsigned char>& data, hex_encoder_config config);
    static std::string data_to_hex(const std::string& data, hex_encoder_config config);
    static std::string data_to_hex(const unsigned char* data, std::size_t size, hex_encoder_config config);

    // RFC 4648 alphabet; throws std::invalid_argument for other characters.
    static std::vector<unsigned char> base64_decode(const std::string& text);
};

template <class Traits>
std::basic_string<char, Traits> as_codepage(const std::string& bytes)
{
    return std::basic_string<char, Traits>(bytes.data(), bytes.size());
}

template <class Traits>
std::string as_bytes(const std::basic_string<char, Traits>& text)
{
    return std::string(text.data(), text.size());
}

} // namespace oxtools
