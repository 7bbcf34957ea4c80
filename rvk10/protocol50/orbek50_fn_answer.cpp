#include "protocol50/orbek50_fn_answer.h"

#include <ctime>
#include <sstream>

#include "librvk10_constants.h"
#include "utils/encodings.h"
#include "utils/exception.h"
#include "utils/time_utils.h"

namespace Rvk10::FiscalPrinter::Orbek {

namespace {

// An answer of the storage without a field that its query has is a bad answer of the register.
Utils::Exception shortAnswer()
{
    return Utils::Exception(LIBRVK_ERROR_INCORRECT_DATA, L"Ответ ФН короче ожидаемого");
}

std::string narrow(const Utils::CmdBuf &field)
{
    return std::string(reinterpret_cast<const char *>(field.constData()), field.size());
}

}

void Orbek50FnAnswer::need(std::size_t offset, std::size_t width) const
{
    if (offset > m_bytes.size() || width > m_bytes.size() - offset)
        throw shortAnswer();
}

std::uint8_t Orbek50FnAnswer::byte(std::size_t offset) const
{
    need(offset, 1);
    return m_bytes.constData()[offset];
}

Utils::CmdBuf Orbek50FnAnswer::slice(std::size_t offset, std::size_t width) const
{
    need(offset, width);
    return m_bytes.mid(offset, width);
}

std::uint64_t Orbek50FnAnswer::integer(std::size_t offset, std::size_t width) const
{
    need(offset, width);
    std::uint64_t value = 0;
    for (std::size_t i = width; i > 0; --i)
        value = (value << 8) | m_bytes.constData()[offset + i - 1];
    return value;
}

std::int64_t Orbek50FnAnswer::dateTime(std::size_t offset, bool zeroIsNull) const
{
    need(offset, 5);
    const unsigned char *p = m_bytes.constData() + offset;
    if (zeroIsNull && p[0] == 0 && p[1] == 0 && p[2] == 0 && p[3] == 0 && p[4] == 0)
        return 0;
    std::tm time = {};
    time.tm_year = 100 + p[0];
    time.tm_mon = p[1] - 1;
    time.tm_mday = p[2];
    time.tm_hour = p[3];
    time.tm_min = p[4];
    return Utils::TimeUtils::tmToTime(&time);
}

Utils::Number Orbek50FnAnswer::money(std::size_t offset, std::size_t width) const
{
    return Utils::Number(static_cast<unsigned long long>(integer(offset, width))) / Utils::Number(100);
}

std::wstring Orbek50FnAnswer::text(std::size_t offset, std::size_t length) const
{
    if (offset > m_bytes.size())
        throw shortAnswer();
    return m_bytes.mid(offset, length).asString(Utils::Encodings::CP866);
}

const Utils::CmdBuf &Orbek50FnAnswer::field(const std::vector<Utils::CmdBuf> &fields, std::size_t index)
{
    if (index >= fields.size())
        throw shortAnswer();
    return fields[index];
}

std::uint32_t Orbek50FnAnswer::textNumber(const std::vector<Utils::CmdBuf> &fields, std::size_t index)
{
    std::istringstream stream(narrow(field(fields, index)));
    std::uint32_t value = 0;
    // A leading minus wraps in stream extraction; a field of the storage is never negative.
    if ((stream >> std::ws).peek() == '-' || !(stream >> value))
        return 0;
    return value;
}

std::int32_t Orbek50FnAnswer::textSigned(const std::vector<Utils::CmdBuf> &fields, std::size_t index)
{
    std::istringstream stream(narrow(field(fields, index)));
    std::int32_t value = 0;
    if (!(stream >> value))
        return 0;
    return value;
}

std::wstring Orbek50FnAnswer::utf8(const std::vector<Utils::CmdBuf> &fields, std::size_t index)
{
    return field(fields, index).asString(Utils::Encodings::UTF8);
}

}
