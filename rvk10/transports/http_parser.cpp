#include "transports/http_parser.h"

#include <cstring>

namespace Rvk10::Utils {

namespace {

constexpr int INCOMPLETE = -2;
constexpr int SYNTAX = -1;

// A character of an RFC 7230 token.
bool isToken(unsigned char c)
{
    if (c >= '0' && c <= '9')
        return true;
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'))
        return true;
    return std::strchr("!#$%&'*+-.^_`|~", c) != nullptr && c != 0;
}

// Text of a value or reason phrase: tab, printable ASCII and bytes from 0x80 up.
bool isText(unsigned char c)
{
    return c == '\t' || (c >= 0x20 && c != 0x7F);
}

class Cursor {
public:
    Cursor(const char *buf, std::size_t len) : m_begin(buf), m_at(buf), m_end(buf + len) {}
    bool atEnd() const { return m_at >= m_end; }
    unsigned char peek() const { return static_cast<unsigned char>(*m_at); }
    const char *position() const { return m_at; }
    void advance(std::size_t n = 1) { m_at += n; }
    int consumed() const { return static_cast<int>(m_at - m_begin); }
    std::size_t left() const { return static_cast<std::size_t>(m_end - m_at); }

    // At a line end: consumes it and returns 1; 0 when not at one; -2 / -1 for an
    // incomplete or broken one.
    int lineEnd()
    {
        if (atEnd())
            return INCOMPLETE;
        if (peek() == '\n') {
            advance();
            return 1;
        }
        if (peek() != '\r')
            return 0;
        if (left() < 2)
            return INCOMPLETE;
        if (m_at[1] != '\n')
            return SYNTAX;
        advance(2);
        return 1;
    }

    // Text up to the end of the line (consumed), trailing blanks cut; -2 / -1 as above.
    int textToLineEnd(const char *&text, std::size_t &length)
    {
        text = m_at;
        const char *last = m_at;
        for (;;) {
            if (atEnd())
                return INCOMPLETE;
            const unsigned char c = peek();
            if (c == '\r' || c == '\n')
                break;
            if (!isText(c))
                return SYNTAX;
            advance();
            if (c != ' ' && c != '\t')
                last = m_at;
        }
        length = static_cast<std::size_t>(last - text);
        const int end = lineEnd();
        return end == 1 ? 1 : end;
    }

    void skipBlanks()
    {
        while (!atEnd() && (peek() == ' ' || peek() == '\t'))
            advance();
    }

private:
    const char *m_begin;
    const char *m_at;
    const char *m_end;
};

// Whether the empty line ending the head is there, looked for from 3 bytes before the length
// of the previous call.
bool headComplete(const char *buf, std::size_t len, std::size_t lastLen)
{
    std::size_t i = lastLen < 3 ? 0 : lastLen - 3;
    int newlines = 0;
    for (; i < len; ++i) {
        if (buf[i] == '\r')
            continue;
        if (buf[i] == '\n') {
            if (++newlines == 2)
                return true;
        } else {
            newlines = 0;
        }
    }
    return false;
}

int parseHeaders(Cursor &in, HttpHeaderEntry *headers, std::size_t *numHeaders, std::size_t capacity)
{
    for (std::size_t n = 0;; ++n) {
        const int end = in.lineEnd();
        if (end < 0)
            return end;
        if (end == 1) {
            *numHeaders = n;
            return in.consumed();
        }
        if (n == capacity)
            return SYNTAX;
        HttpHeaderEntry &entry = headers[n];
        if (in.peek() == ' ' || in.peek() == '\t') {
            if (n == 0)
                return SYNTAX;
            entry.name = nullptr;
            entry.name_len = 0;
            in.skipBlanks();
        } else {
            entry.name = in.position();
            while (!in.atEnd() && in.peek() != ':') {
                if (!isToken(in.peek()))
                    return SYNTAX;
                in.advance();
            }
            if (in.atEnd())
                return INCOMPLETE;
            entry.name_len = static_cast<std::size_t>(in.position() - entry.name);
            if (entry.name_len == 0)
                return SYNTAX;
            in.advance();
            in.skipBlanks();
        }
        const int text = in.textToLineEnd(entry.value, entry.value_len);
        if (text < 0)
            return text;
        *numHeaders = n + 1;
    }
}

// "HTTP/1." and one digit.
int version(Cursor &in, int *minorVersion)
{
    static const char prefix[] = "HTTP/1.";
    for (std::size_t i = 0; i < sizeof prefix - 1; ++i) {
        if (in.atEnd())
            return INCOMPLETE;
        if (in.peek() != static_cast<unsigned char>(prefix[i]))
            return SYNTAX;
        in.advance();
    }
    if (in.atEnd())
        return INCOMPLETE;
    if (in.peek() < '0' || in.peek() > '9')
        return SYNTAX;
    *minorVersion = in.peek() - '0';
    in.advance();
    return 1;
}

}

int phr_parse_request(const char *buf, std::size_t len, const char **method, std::size_t *method_len, const char **path,
                      std::size_t *path_len, int *minor_version, HttpHeaderEntry *headers, std::size_t *num_headers,
                      std::size_t last_len)
{
    const std::size_t capacity = *num_headers;
    *method = nullptr;
    *method_len = 0;
    *path = nullptr;
    *path_len = 0;
    *minor_version = -1;
    *num_headers = 0;
    if (last_len != 0 && !headComplete(buf, len, last_len))
        return INCOMPLETE;
    Cursor in(buf, len);
    *method = in.position();
    while (!in.atEnd() && in.peek() != ' ') {
        if (!isToken(in.peek()))
            return SYNTAX;
        in.advance();
    }
    if (in.atEnd())
        return INCOMPLETE;
    *method_len = static_cast<std::size_t>(in.position() - *method);
    if (*method_len == 0)
        return SYNTAX;
    in.advance();
    *path = in.position();
    while (!in.atEnd() && in.peek() != ' ') {
        if (in.peek() < 0x21 || in.peek() == 0x7F)
            return SYNTAX;
        in.advance();
    }
    if (in.atEnd())
        return INCOMPLETE;
    *path_len = static_cast<std::size_t>(in.position() - *path);
    if (*path_len == 0)
        return SYNTAX;
    in.advance();
    const int versionRead = version(in, minor_version);
    if (versionRead < 0)
        return versionRead;
    const int end = in.lineEnd();
    if (end <= 0)
        return end == 0 ? SYNTAX : end;
    return parseHeaders(in, headers, num_headers, capacity);
}

int phr_parse_response(const char *buf, std::size_t len, int *minor_version, int *status, const char **msg,
                       std::size_t *msg_len, HttpHeaderEntry *headers, std::size_t *num_headers, std::size_t last_len)
{
    const std::size_t capacity = *num_headers;
    *minor_version = -1;
    *status = 0;
    *msg = nullptr;
    *msg_len = 0;
    *num_headers = 0;
    if (len <= 8 || len - 9 < 4)
        return INCOMPLETE;
    if (last_len != 0 && !headComplete(buf, len, last_len))
        return INCOMPLETE;
    Cursor in(buf, len);
    const int versionRead = version(in, minor_version);
    if (versionRead < 0)
        return versionRead;
    if (in.peek() != ' ')
        return SYNTAX;
    in.advance();
    int code = 0;
    for (int i = 0; i < 3; ++i) {
        if (in.peek() < '0' || in.peek() > '9')
            return SYNTAX;
        code = code * 10 + (in.peek() - '0');
        in.advance();
    }
    *status = code;
    const int end = in.lineEnd();
    if (end < 0)
        return end;
    if (end == 0) {
        if (in.peek() != ' ')
            return SYNTAX;
        in.advance();
        const int text = in.textToLineEnd(*msg, *msg_len);
        if (text < 0)
            return text;
    } else {
        *msg = in.position();
    }
    return parseHeaders(in, headers, num_headers, capacity);
}

int phr_parse_headers(const char *buf, std::size_t len, HttpHeaderEntry *headers, std::size_t *num_headers,
                      std::size_t last_len)
{
    const std::size_t capacity = *num_headers;
    *num_headers = 0;
    if (last_len != 0 && !headComplete(buf, len, last_len))
        return INCOMPLETE;
    Cursor in(buf, len);
    return parseHeaders(in, headers, num_headers, capacity);
}

namespace {

enum ChunkState { CHUNK_SIZE, CHUNK_EXTENSION, CHUNK_DATA, CHUNK_CRLF, TRAILER_HEAD, TRAILER_MIDDLE };

int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

}

ssize_t phr_decode_chunked(HttpChunkedDecoder *decoder, char *buf, std::size_t *bufsz)
{
    std::size_t dst = 0;
    std::size_t src = 0;
    const std::size_t size = *bufsz;
    const auto incomplete = [&]() -> ssize_t {
        *bufsz = dst;
        return INCOMPLETE;
    };
    for (;;) {
        switch (decoder->_state) {
        case CHUNK_SIZE:
            for (;; ++src) {
                if (src == size)
                    return incomplete();
                const int digit = hexValue(buf[src]);
                if (digit < 0) {
                    if (decoder->_hex_count == 0)
                        return SYNTAX;
                    const char c = buf[src];
                    if (c != ' ' && c != '\t' && c != ';' && c != '\r' && c != '\n')
                        return SYNTAX;
                    break;
                }
                if (decoder->_hex_count == static_cast<char>(sizeof(std::size_t) * 2))
                    return SYNTAX;
                decoder->bytes_left_in_chunk = decoder->bytes_left_in_chunk * 16 + static_cast<std::size_t>(digit);
                ++decoder->_hex_count;
            }
            decoder->_hex_count = 0;
            decoder->_state = CHUNK_EXTENSION;
            [[fallthrough]];
        case CHUNK_EXTENSION:
            for (;; ++src) {
                if (src == size)
                    return incomplete();
                if (buf[src] == '\n')
                    break;
            }
            ++src;
            if (decoder->bytes_left_in_chunk == 0) {
                if (decoder->consume_trailer) {
                    decoder->_state = TRAILER_HEAD;
                    break;
                }
                goto complete;
            }
            decoder->_state = CHUNK_DATA;
            [[fallthrough]];
        case CHUNK_DATA: {
            const std::size_t available = size - src;
            if (available < decoder->bytes_left_in_chunk) {
                std::memmove(buf + dst, buf + src, available);
                src += available;
                dst += available;
                decoder->bytes_left_in_chunk -= available;
                return incomplete();
            }
            std::memmove(buf + dst, buf + src, decoder->bytes_left_in_chunk);
            src += decoder->bytes_left_in_chunk;
            dst += decoder->bytes_left_in_chunk;
            decoder->bytes_left_in_chunk = 0;
            decoder->_state = CHUNK_CRLF;
        }
            [[fallthrough]];
        case CHUNK_CRLF:
            for (;; ++src) {
                if (src == size)
                    return incomplete();
                if (buf[src] != '\r')
                    break;
            }
            if (buf[src] != '\n')
                return SYNTAX;
            ++src;
            decoder->_state = CHUNK_SIZE;
            break;
        case TRAILER_HEAD:
            for (;; ++src) {
                if (src == size)
                    return incomplete();
                if (buf[src] != '\r')
                    break;
            }
            if (buf[src++] == '\n')
                goto complete;
            decoder->_state = TRAILER_MIDDLE;
            [[fallthrough]];
        case TRAILER_MIDDLE:
            for (;; ++src) {
                if (src == size)
                    return incomplete();
                if (buf[src] == '\n')
                    break;
            }
            ++src;
            decoder->_state = TRAILER_HEAD;
            break;
        default:
            return SYNTAX;
        }
    }
complete: {
    const std::size_t rest = size - src;
    std::memmove(buf + dst, buf + src, rest);
    *bufsz = dst;
    return static_cast<ssize_t>(rest);
}
}

int phr_decode_chunked_is_in_data(HttpChunkedDecoder *decoder)
{
    return decoder->_state == CHUNK_DATA;
}

}
