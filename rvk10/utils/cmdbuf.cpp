#include "utils/cmdbuf.h"

#include <stdexcept>

#include "librvk10_constants.h"
#include "utils/exception.h"
#include "utils/logger.h"

namespace Rvk10::Utils {

CmdBuf::CmdBuf(int size)
{
    if (size < 0)
        throw std::length_error("CmdBuf: negative size");
    m_bytes.assign(static_cast<std::size_t>(size), 0);
}

CmdBuf::CmdBuf(const void *data, std::size_t length)
{
    if (data && length > 0)
        m_bytes.assign(static_cast<const unsigned char *>(data), static_cast<const unsigned char *>(data) + length);
}

CmdBuf::CmdBuf(const std::vector<unsigned char> &bytes) : m_bytes(bytes) {}

CmdBuf &CmdBuf::operator=(const CmdBuf &other)
{
    if (this != &other)
        m_bytes = other.m_bytes;
    return *this;
}

CmdBuf &CmdBuf::operator=(const std::vector<unsigned char> &bytes)
{
    if (&m_bytes != &bytes)
        m_bytes = bytes;
    return *this;
}

void CmdBuf::failIndex() const
{
    Logger::instance()->error("CmdBuf", L"%ls", L"Ошибка работы с буфером команд");
    throw Exception(LIBRVK_ERROR_INTERNAL, std::wstring());
}

unsigned char &CmdBuf::operator[](int index)
{
    if (index < 0 || static_cast<std::size_t>(index) >= m_bytes.size())
        failIndex();
    return m_bytes[static_cast<std::size_t>(index)];
}

const unsigned char &CmdBuf::operator[](int index) const
{
    if (index < 0 || static_cast<std::size_t>(index) >= m_bytes.size())
        failIndex();
    return m_bytes[static_cast<std::size_t>(index)];
}

void CmdBuf::assign(const unsigned char *data, std::size_t length)
{
    if (data && length > 0)
        m_bytes.assign(data, data + length);
}

void CmdBuf::append(const unsigned char *data, std::size_t length)
{
    if (data && length > 0)
        m_bytes.insert(m_bytes.end(), data, data + length);
}

CmdBuf &CmdBuf::operator+=(const CmdBuf &other)
{
    append(other);
    return *this;
}

void CmdBuf::insert(int position, const unsigned char *data, std::size_t length)
{
    if (!data || length == 0 || position < 0)
        return;
    if (m_bytes.empty() ? position != 0 : static_cast<std::size_t>(position) >= m_bytes.size())
        return;
    m_bytes.insert(m_bytes.begin() + position, data, data + length);
}

void CmdBuf::insert(int position, const CmdBuf &other)
{
    const std::vector<unsigned char> copy = other.m_bytes;
    insert(position, copy.data(), copy.size());
}

void CmdBuf::insert(int position, unsigned char value)
{
    insert(position, &value, 1);
}

void CmdBuf::remove(int position, std::size_t length)
{
    if (position < 0 || length == 0 || static_cast<std::size_t>(position) + length > m_bytes.size())
        return;
    m_bytes.erase(m_bytes.begin() + position, m_bytes.begin() + position + static_cast<long>(length));
}

CmdBuf CmdBuf::left(std::size_t n) const
{
    return n >= m_bytes.size() ? *this : CmdBuf(m_bytes.data(), n);
}

CmdBuf CmdBuf::right(std::size_t n) const
{
    return n >= m_bytes.size() ? *this : CmdBuf(m_bytes.data() + (m_bytes.size() - n), n);
}

CmdBuf CmdBuf::mid(std::size_t position, std::size_t n) const
{
    if (position >= m_bytes.size())
        return CmdBuf();
    if (n > m_bytes.size() - position)
        n = m_bytes.size() - position;
    return CmdBuf(m_bytes.data() + position, n);
}

CmdBuf CmdBuf::operator+(const CmdBuf &other) const
{
    CmdBuf result(*this);
    result.append(other);
    return result;
}

int CmdBuf::find(unsigned char value) const
{
    for (std::size_t i = 0; i < m_bytes.size(); ++i)
        if (m_bytes[i] == value)
            return static_cast<int>(i);
    return -1;
}

std::wstring CmdBuf::asString(Encodings::Encoding encoding) const
{
    if (m_bytes.empty())
        return {};
    return Encodings::to_wchar(asCString(), encoding);
}

std::string CmdBuf::asCString() const
{
    return std::string(m_bytes.begin(), m_bytes.end());
}

CmdBuf CmdBuf::fromString(const std::wstring &text, Encodings::Encoding encoding)
{
    return fromString(Encodings::to_char(text, encoding));
}

CmdBuf CmdBuf::fromString(const std::string &text)
{
    return CmdBuf(text.data(), text.size());
}

CmdBuf CmdBuf::fromNumberString(unsigned long long value)
{
    return fromString(std::to_string(value));
}

}
