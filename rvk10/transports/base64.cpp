#include "transports/base64.h"

#include <openssl/evp.h>

namespace Rvk10::Utils {

namespace {

bool inAlphabet(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '/';
}

}

std::string base64_encode(const unsigned char *bytes, std::uint32_t length)
{
    if (length == 0 || !bytes)
        return std::string();
    std::string text(4 * ((static_cast<std::size_t>(length) + 2) / 3) + 1, '\0');
    const int written = EVP_EncodeBlock(reinterpret_cast<unsigned char *>(text.data()), bytes, static_cast<int>(length));
    text.resize(written > 0 ? static_cast<std::size_t>(written) : 0);
    return text;
}

std::vector<unsigned char> base64_decode(const std::string &text)
{
    std::size_t valid = 0;
    while (valid < text.size() && inAlphabet(text[valid]))
        ++valid;
    const std::size_t whole = valid / 4 * 4;
    const std::size_t rest = valid - whole;
    std::string groups = text.substr(0, whole);
    std::size_t padding = 0;
    if (rest >= 2) {
        groups += text.substr(whole, rest);
        padding = 4 - rest;
        groups.append(padding, '=');
    }
    if (groups.empty())
        return {};
    std::vector<unsigned char> bytes(groups.size() / 4 * 3);
    const int decoded = EVP_DecodeBlock(bytes.data(), reinterpret_cast<const unsigned char *>(groups.data()),
                                        static_cast<int>(groups.size()));
    if (decoded < 0)
        return {};
    bytes.resize(static_cast<std::size_t>(decoded) - padding);
    return bytes;
}

}
