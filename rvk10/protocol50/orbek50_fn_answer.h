#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "utils/cmdbuf.h"
#include "utils/number.h"

namespace Rvk10::FiscalPrinter::Orbek {

// Reading the fiscal storage's answers and the text answers of its queries: little-endian
// integers, storage date-times (year - 2000, month, day, hour, minute as UTC), money in
// hundredths and CP866 texts. A field that does not lie wholly inside the answer is error 5
// (LIBRVK_ERROR_INCORRECT_DATA, a bad answer of the register), as is a text field past the end
// of a text answer.
class Orbek50FnAnswer {
public:
    explicit Orbek50FnAnswer(const Utils::CmdBuf &bytes) : m_bytes(bytes) {}

    std::size_t size() const { return m_bytes.size(); }
    const Utils::CmdBuf &bytes() const { return m_bytes; }
    std::uint8_t byte(std::size_t offset) const;
    Utils::CmdBuf slice(std::size_t offset, std::size_t width) const;
    std::uint64_t integer(std::size_t offset, std::size_t width) const;
    // Seconds since 1970 of a 5-byte storage date-time; zeroIsNull: an all-zero date gives 0.
    std::int64_t dateTime(std::size_t offset, bool zeroIsNull = false) const;
    Utils::Number money(std::size_t offset, std::size_t width) const;
    // CP866 text of at most `length` bytes, cut where the answer ends.
    std::wstring text(std::size_t offset, std::size_t length) const;

    // Text answers: a field read as a decimal number by stream extraction (leading blanks
    // skipped, 0 when it does not begin with a number), as a signed number, as UTF-8 text.
    static std::uint32_t textNumber(const std::vector<Utils::CmdBuf> &fields, std::size_t index);
    static std::int32_t textSigned(const std::vector<Utils::CmdBuf> &fields, std::size_t index);
    static std::wstring utf8(const std::vector<Utils::CmdBuf> &fields, std::size_t index);
    static const Utils::CmdBuf &field(const std::vector<Utils::CmdBuf> &fields, std::size_t index);

private:
    void need(std::size_t offset, std::size_t width) const;

    Utils::CmdBuf m_bytes;
};

}
