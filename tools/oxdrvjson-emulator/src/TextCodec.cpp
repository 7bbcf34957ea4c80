/*
 * Converts whole strings between UTF-8 and two single-byte code pages through iconv; the public
 * methods differ only in the names they pass to convert().
 */
#include "TextCodec.h"

#include <cerrno>
#include <iconv.h>

namespace emu {
namespace {

std::string convert(const char* to, const char* from, const std::string& text)
{
    iconv_t cd = iconv_open(to, from);
    // Without a converter for the pair the text comes back unchanged, not as an error.
    if (cd == reinterpret_cast<iconv_t>(-1))
        return text;
    std::string out;
    out.reserve(text.size() * 2 + 8);
    char* in = const_cast<char*>(text.data());
    size_t inLeft = text.size();
    char buffer[256];
    while (inLeft > 0) {
        char* outPtr = buffer;
        size_t outLeft = sizeof buffer;
        size_t r = iconv(cd, &in, &inLeft, &outPtr, &outLeft);
        out.append(buffer, sizeof buffer - outLeft);
        if (r == static_cast<size_t>(-1)) {
            // The buffer is full: its content is already appended and in has moved on, so just
            // continue.
            if (errno == E2BIG)
                continue;
            // An unmappable or broken sequence: one '?' for it, then go on.
            out.push_back('?');
            ++in;
            --inLeft;
            // In UTF-8 the continuation bytes (10xxxxxx) belong to the skipped lead byte, so E4 B8
            // AD gives one '?'. In a code page they are characters of their own and must stay.
            while (inLeft > 0 && (static_cast<unsigned char>(*in) & 0xC0) == 0x80 && std::string(from) == "UTF-8") {
                ++in;
                --inLeft;
            }
        }
    }
    iconv_close(cd);
    return out;
}

} // namespace

std::string TextCodec::utf8ToCp1251(const std::string& text) { return convert("CP1251", "UTF-8", text); }
std::string TextCodec::cp1251ToUtf8(const std::string& text) { return convert("UTF-8", "CP1251", text); }
std::string TextCodec::utf8ToCp866(const std::string& text) { return convert("CP866", "UTF-8", text); }
std::string TextCodec::cp866ToUtf8(const std::string& text) { return convert("UTF-8", "CP866", text); }

} // namespace emu
