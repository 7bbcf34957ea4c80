#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "utils/encodings.h"

namespace Rvk10::Utils {

// The byte buffer of device commands, answers, TLV data, pictures and raw parameter values.
// A bad position, range or null pointer changes nothing; only element access throws.
class CmdBuf {
public:
    CmdBuf() = default;
    explicit CmdBuf(int size);
    CmdBuf(const void *data, std::size_t length);
    CmdBuf(const std::vector<unsigned char> &bytes);
    CmdBuf(const CmdBuf &other) = default;
    CmdBuf &operator=(const CmdBuf &other);
    CmdBuf &operator=(const std::vector<unsigned char> &bytes);

    std::size_t size() const { return m_bytes.size(); }
    bool empty() const { return m_bytes.empty(); }
    void clear() { m_bytes.clear(); }
    unsigned char *begin() { return m_bytes.data(); }
    unsigned char *end() { return m_bytes.data() + m_bytes.size(); }
    const unsigned char *begin() const { return m_bytes.data(); }
    const unsigned char *end() const { return m_bytes.data() + m_bytes.size(); }
    unsigned char *data() { return m_bytes.empty() ? nullptr : m_bytes.data(); }
    const unsigned char *constData() const { return m_bytes.empty() ? nullptr : m_bytes.data(); }
    unsigned char &operator[](int index);
    const unsigned char &operator[](int index) const;
    std::vector<unsigned char> buffer() const { return m_bytes; }

    void resize(std::size_t size, unsigned char fill = 0) { m_bytes.resize(size, fill); }
    void assign(const unsigned char *data, std::size_t length);
    void append(const unsigned char *data, std::size_t length);
    void append(const CmdBuf &other) { append(other.constData(), other.size()); }
    CmdBuf &operator+=(const CmdBuf &other);
    void push_back(unsigned char value) { m_bytes.push_back(value); }
    void insert(int position, const unsigned char *data, std::size_t length);
    void insert(int position, const CmdBuf &other);
    void insert(int position, unsigned char value);
    void remove(int position, std::size_t length);

    CmdBuf left(std::size_t n) const;
    CmdBuf right(std::size_t n) const;
    CmdBuf mid(std::size_t position, std::size_t n) const;
    CmdBuf operator+(const CmdBuf &other) const;

    int find(unsigned char value) const;
    bool operator==(const CmdBuf &other) const { return m_bytes == other.m_bytes; }
    bool operator!=(const CmdBuf &other) const { return m_bytes != other.m_bytes; }

    std::wstring asString(Encodings::Encoding encoding) const;
    std::string asCString() const;
    static CmdBuf fromString(const std::wstring &text, Encodings::Encoding encoding);
    static CmdBuf fromString(const std::string &text);
    static CmdBuf fromNumberString(unsigned long long value);

private:
    void failIndex() const;
    std::vector<unsigned char> m_bytes;
};

}
