#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "services/marking_code.h"

namespace Rvk10::FiscalPrinter::Orbek {

// The marking codes of the receipt being built that were validated and accepted, keyed by the
// CRC-32/MPEG-2 of the code bytes (codes with the same checksum share one entry), and the one
// code under validation. The driver core keeps a copy across a change of device; a change of
// register (serial number) empties it.
class MarkingTable {
public:
    static std::uint32_t crc32(const Utils::CmdBuf &code);

    // Makes `code` the one under validation.
    void append(const MarkingCode &code);
    // Stores the code under validation with its result and ends its validation.
    void accept(int result);
    void resetCurrentMarkingCode();
    bool isBeginMarkingCode() const { return !m_current.code.empty(); }
    MarkingCode &currentMarkingCode() { return m_current; }
    const MarkingCode &currentMarkingCode() const { return m_current; }

    bool contain(const Utils::CmdBuf &code) const;
    // The stored entry of `code`, or null.
    const MarkingCode *find(const Utils::CmdBuf &code) const;
    // Throws std::out_of_range for a code that is not in the table.
    MarkingCode &at(const Utils::CmdBuf &code);
    std::uint32_t count() const { return static_cast<std::uint32_t>(m_codes.size()); }
    void clear();
    void updateSerialNumber(const std::wstring &serial);
    const std::wstring &serialNumber() const { return m_serialNumber; }
    void logTable() const;

private:
    std::map<std::uint32_t, MarkingCode> m_codes;
    MarkingCode m_current;
    std::wstring m_serialNumber;
};

}
