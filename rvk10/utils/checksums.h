#pragma once

#include <string>

namespace Rvk10::Utils {

// CRC-16 (polynomial 0x1021, MSB first, no reflection, no final XOR; start 0 gives
// CRC-16/XMODEM) and CRC-32 (polynomial 0x04C11DB7 likewise; start 0xFFFFFFFF gives
// CRC-32/MPEG-2).
unsigned short crc16_ccitt(const unsigned char *data, unsigned long length, unsigned short init);
unsigned int crc32(const unsigned char *data, int length, unsigned int init);
void md5(const unsigned char *data, unsigned long length, unsigned char *digest);
std::string md5string(const unsigned char *data, unsigned long length);
void to_bytes(unsigned int value, unsigned char *out);
int to_int32(const unsigned char *in);

}
