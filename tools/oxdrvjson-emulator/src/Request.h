#pragma once

#include "Bytes.h"
#include "CommandError.h"

#include <string>

namespace emu {

// The arguments of one command (after the code and the password), read in order.
// A read past the end, or bytes left over where a command wants none, refuse the
// command with "incorrect parameters" (0x33).
class Request {
public:
    Request(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}

    uint64_t number(int n);
    uint8_t u8() { return static_cast<uint8_t>(number(1)); }
    uint16_t u16() { return static_cast<uint16_t>(number(2)); }
    uint32_t u32() { return static_cast<uint32_t>(number(4)); }
    uint64_t sum() { return number(5); }      // 40-bit money sum, kopecks
    uint64_t quantity() { return number(6); } // 48-bit quantity, millionths
    Bytes bytes(size_t n);
    Bytes rest();
    size_t remaining() const { return m_size - m_pos; }
    void end() const;                          // nothing may be left

private:
    const uint8_t* m_data;
    size_t m_size;
    size_t m_pos = 0;
};

} // namespace emu
