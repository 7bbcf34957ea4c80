#include "io/Encodings.h"

#include <array>
#include <cstdint>
#include <stdexcept>
#include <unordered_map>

namespace oxtools {
namespace {

// The published Windows-1251 mapping of the bytes 0x80 to 0xFF as Unicode code
// points; 0x98 is unassigned (0).
constexpr std::array<std::uint16_t, 128> kCp1251 = {
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021,
    0x20AC, 0x2030, 0x0409, 0x2039, 0x040A, 0x040C, 0x040B, 0x040F,
    0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x0000, 0x2122, 0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F,
    0x00A0, 0x040E, 0x045E, 0x0408, 0x00A4, 0x0490, 0x00A6, 0x00A7,
    0x0401, 0x00A9, 0x0404, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x0407,
    0x00B0, 0x00B1, 0x0406, 0x0456, 0x0491, 0x00B5, 0x00B6, 0x00B7,
    0x0451, 0x2116, 0x0454, 0x00BB, 0x0458, 0x0405, 0x0455, 0x0457,
    0x0410, 0x0411, 0x0412, 0x0413, 0x0414, 0x0415, 0x0416, 0x0417,
    0x0418, 0x0419, 0x041A, 0x041B, 0x041C, 0x041D, 0x041E, 0x041F,
    0x0420, 0x0421, 0x0422, 0x0423, 0x0424, 0x0425, 0x0426, 0x0427,
    0x0428, 0x0429, 0x042A, 0x042B, 0x042C, 0x042D, 0x042E, 0x042F,
    0x0430, 0x0431, 0x0432, 0x0433, 0x0434, 0x0435, 0x0436, 0x0437,
    0x0438, 0x0439, 0x043A, 0x043B, 0x043C, 0x043D, 0x043E, 0x043F,
    0x0440, 0x0441, 0x0442, 0x0443, 0x0444, 0x0445, 0x0446, 0x0447,
    0x0448, 0x0449, 0x044A, 0x044B, 0x044C, 0x044D, 0x044E, 0x044F,
};

const std::unordered_map<std::uint32_t, unsigned char>& reverseMap()
{
    static const std::unordered_map<std::uint32_t, unsigned char> map = [] {
        std::unordered_map<std::uint32_t, unsigned char> m;
        m.max_load_factor(1.0f);
        for (std::size_t i = 0; i < kCp1251.size(); ++i)
            if (kCp1251[i] != 0)
                m.emplace(kCp1251[i], static_cast<unsigned char>(0x80 + i));
        return m;
    }();
    return map;
}

void appendUtf8(std::string& out, std::uint32_t cp)
{
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

// Decodes one UTF-8 character at pos; returns its length, or 0 for an invalid
// or cut sequence (then one byte is skipped).
std::size_t decodeUtf8(const std::string& s, std::size_t pos, std::uint32_t& cp)
{
    const auto b0 = static_cast<unsigned char>(s[pos]);
    std::size_t len;
    std::uint32_t min;
    if (b0 < 0x80) {
        cp = b0;
        return 1;
    } else if (b0 >= 0xC2 && b0 <= 0xDF) {
        len = 2, cp = b0 & 0x1F, min = 0x80;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        len = 3, cp = b0 & 0x0F, min = 0x800;
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        len = 4, cp = b0 & 0x07, min = 0x10000;
    } else {
        return 0;
    }
    if (pos + len > s.size())
        return 0;
    for (std::size_t i = 1; i < len; ++i) {
        const auto b = static_cast<unsigned char>(s[pos + i]);
        if ((b & 0xC0) != 0x80)
            return 0;
        cp = (cp << 6) | (b & 0x3F);
    }
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
        return 0;
    return len;
}

} // namespace

int Encodings::hex_digit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

cp1251_string Encodings::utf8_to_cp1251(const std::string& text, bool* ok, char replacement)
{
    const char substitute = replacement ? replacement : '?';
    bool lossless = true;
    cp1251_string out;
    out.reserve(text.size());
    const auto& map = reverseMap();
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::uint32_t cp = 0;
        const std::size_t len = decodeUtf8(text, pos, cp);
        if (len == 0) {
            out.push_back(substitute);
            lossless = false;
            ++pos;
            continue;
        }
        pos += len;
        if (cp < 0x80) {
            out.push_back(static_cast<char>(cp));
            continue;
        }
        const auto found = map.find(cp);
        if (found != map.end()) {
            out.push_back(static_cast<char>(found->second));
        } else {
            out.push_back(substitute);
            lossless = false;
        }
    }
    if (ok)
        *ok = lossless || replacement != 0;
    return out;
}

std::string Encodings::cp1251_to_utf8(const cp1251_string& text, bool* ok)
{
    bool lossless = true;
    std::string out;
    out.reserve(text.size() * 2);
    for (char ch : text) {
        const auto b = static_cast<unsigned char>(ch);
        if (b < 0x80) {
            out.push_back(ch);
        } else if (kCp1251[b - 0x80] == 0) {
            out.push_back('?');
            lossless = false;
        } else {
            appendUtf8(out, kCp1251[b - 0x80]);
        }
    }
    if (ok)
        *ok = lossless;
    return out;
}

namespace {

// Code page 866 bytes 0xF0 to 0xFC in Windows-1251 (0xFB, the square root, has none).
constexpr unsigned char kCp866High[13] = {0xA8, 0xB8, 0xAA, 0xBA, 0xAF, 0xBF, 0xA1, 0xA2, 0xB0, 0x95, 0xB7, 0x20, 0xB9};

template <class Out, class In, class Map>
Out mapBytes(const In& text, Map map)
{
    Out out;
    out.reserve(text.size());
    for (char ch : text) {
        const auto b = static_cast<unsigned char>(ch);
        out.push_back(static_cast<char>(b < 0x80 ? b : map(b)));
    }
    return out;
}

} // namespace

cp866_string Encodings::cp1251_to_cp866(const cp1251_string& text)
{
    return mapBytes<cp866_string>(text, [](unsigned char b) -> unsigned char {
        if (b >= 0xC0 && b <= 0xEF)
            return b - 0x40;
        if (b >= 0xF0)
            return b - 0x10;
        for (unsigned char i = 0; i < sizeof kCp866High; ++i)
            if (kCp866High[i] == b && b != 0x20)
                return 0xF0 + i;
        return 0x20;
    });
}

cp1251_string Encodings::cp866_to_cp1251(const cp866_string& text)
{
    return mapBytes<cp1251_string>(text, [](unsigned char b) -> unsigned char {
        if (b <= 0xAF)
            return b + 0x40;
        if (b >= 0xE0 && b <= 0xEF)
            return b + 0x10;
        if (b >= 0xF0 && b <= 0xFC)
            return kCp866High[b - 0xF0];
        return 0x20;
    });
}

cp866_string Encodings::utf8_to_cp866(const std::string& text)
{
    return cp1251_to_cp866(utf8_to_cp1251(text, nullptr, ' '));
}

std::string Encodings::cp866_to_utf8(const cp866_string& text)
{
    return cp1251_to_utf8(cp866_to_cp1251(text), nullptr);
}

std::vector<unsigned char> Encodings::hex_to_data(const std::string& text)
{
    std::vector<unsigned char> out;
    out.reserve(text.size() / 2);
    int high = -1;
    for (char c : text) {
        const int v = hex_digit(c);
        if (v < 0)
            continue;
        if (high < 0) {
            high = v;
        } else {
            out.push_back(static_cast<unsigned char>((high << 4) | v));
            high = -1;
        }
    }
    return out;
}

std::string Encodings::data_to_hex(const unsigned char* data, std::size_t size, hex_encoder_config config)
{
    const char* digits = config.lowercase ? "0123456789abcdef" : "0123456789ABCDEF";
    std::string out;
    if (size == 0)
        return out;
    out.reserve(size * 3);
    for (std::size_t i = 0; i < size; ++i) {
        if (i && config.separator)
            out.push_back(' ');
        out.push_back(digits[data[i] >> 4]);
        out.push_back(digits[data[i] & 0x0F]);
    }
    return out;
}

std::string Encodings::data_to_hex(const std::vector<unsigned char>& data, hex_encoder_config config)
{
    return data_to_hex(data.data(), data.size(), config);
}

std::string Encodings::data_to_hex(const std::string& data, hex_encoder_config config)
{
    return data_to_hex(reinterpret_cast<const unsigned char*>(data.data()), data.size(), config);
}

std::vector<unsigned char> Encodings::base64_decode(const std::string& text)
{
    static const std::string alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::size_t end = text.size();
    std::size_t padding = 0;
    while (end > 0 && text[end - 1] == '=') {
        --end;
        ++padding;
    }
    std::vector<unsigned char> out;
    out.reserve(text.size() * 3 / 4);
    std::uint32_t acc = 0;
    int bits = 0;
    for (std::size_t i = 0; i < end; ++i) {
        const auto p = alphabet.find(text[i]);
        if (p == std::string::npos)
            throw std::invalid_argument("attempt to decode a value not in base64 char set");
        acc = (acc << 6) | static_cast<std::uint32_t>(p);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            out.push_back(static_cast<unsigned char>((acc >> bits) & 0xFF));
        }
    }
    // Every full group of four characters gives three bytes; each "=" at the
    // end takes one byte off what a full group would have given.
    const std::size_t full = (text.size() / 4) * 3;
    if (padding > 0 && text.size() % 4 == 0)
        out.resize(full >= padding ? full - padding : 0);
    return out;
}

} // namespace oxtools
