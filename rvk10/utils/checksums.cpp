#include "utils/checksums.h"

#include <array>
#include <cstdio>
#include <openssl/evp.h>

namespace Rvk10::Utils {

namespace {

constexpr std::array<unsigned short, 256> makeCrc16Table()
{
    std::array<unsigned short, 256> table{};
    for (unsigned i = 0; i < 256; ++i) {
        unsigned crc = i << 8;
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 0x8000) ? (crc << 1) ^ 0x1021 : crc << 1;
        table[i] = static_cast<unsigned short>(crc & 0xFFFF);
    }
    return table;
}

constexpr std::array<unsigned int, 256> makeCrc32Table()
{
    std::array<unsigned int, 256> table{};
    for (unsigned i = 0; i < 256; ++i) {
        unsigned int crc = i << 24;
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 0x80000000U) ? (crc << 1) ^ 0x04C11DB7U : crc << 1;
        table[i] = crc;
    }
    return table;
}

constexpr auto crc16Table = makeCrc16Table();
constexpr auto crc32Table = makeCrc32Table();

}

unsigned short crc16_ccitt(const unsigned char *data, unsigned long length, unsigned short init)
{
    unsigned short crc = init;
    for (unsigned long i = 0; i < length; ++i)
        crc = static_cast<unsigned short>(crc16Table[((crc >> 8) ^ data[i]) & 0xFF] ^ (crc << 8));
    return crc;
}

unsigned int crc32(const unsigned char *data, int length, unsigned int init)
{
    unsigned int crc = init;
    for (int i = 0; i < length; ++i)
        crc = crc32Table[((crc >> 24) ^ data[i]) & 0xFF] ^ (crc << 8);
    return crc;
}

void md5(const unsigned char *data, unsigned long length, unsigned char *digest)
{
    unsigned int size = 0;
    EVP_Digest(data, length, digest, &size, EVP_md5(), nullptr);
}

std::string md5string(const unsigned char *data, unsigned long length)
{
    unsigned char digest[16];
    md5(data, length, digest);
    std::string text;
    char pair[3];
    for (unsigned char byte : digest) {
        std::snprintf(pair, sizeof pair, "%02X", byte);
        text += pair;
    }
    return text;
}

void to_bytes(unsigned int value, unsigned char *out)
{
    for (int i = 0; i < 4; ++i)
        out[i] = static_cast<unsigned char>((value >> (8 * i)) & 0xFF);
}

int to_int32(const unsigned char *in)
{
    const unsigned int value = in[0] | (in[1] << 8) | (in[2] << 16) | (static_cast<unsigned int>(in[3]) << 24);
    return static_cast<int>(value);
}

}
