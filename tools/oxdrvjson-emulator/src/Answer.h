#pragma once

#include "Bytes.h"

#include <string>

namespace emu {

// The fields of one answer (after the echoed code and the error byte), written in order.
class Answer {
public:
    Answer& u8(uint64_t v) { putLe(m_data, v, 1); return *this; }
    Answer& u16(uint64_t v) { putLe(m_data, v, 2); return *this; }
    Answer& u32(uint64_t v) { putLe(m_data, v, 4); return *this; }
    Answer& number(uint64_t v, int n) { putLe(m_data, v, n); return *this; }
    Answer& sum(uint64_t v) { putLe(m_data, v, 5); return *this; }
    Answer& bytes(const Bytes& b) { m_data.insert(m_data.end(), b.begin(), b.end()); return *this; }
    // Text already in the register's code page, cut to width and padded with zero bytes to it.
    Answer& field(const std::string& text, size_t width);
    // Text already in the register's code page, as it is.
    Answer& text(const std::string& text) { m_data.insert(m_data.end(), text.begin(), text.end()); return *this; }
    const Bytes& data() const { return m_data; }

private:
    Bytes m_data;
};

} // namespace emu
