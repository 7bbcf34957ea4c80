#include "utils/jsonstreamreader.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr qsizetype StreamPiece = 64 * 1024;

bool isJsonSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// Bytes that end a number or a literal where a value may end.
bool endsScalar(char c)
{
    return isJsonSpace(c) || c == ',' || c == ']' || c == '}';
}

// 1 for a byte that matters inside a string (a quote, a backslash), 2 for one
// that matters outside (a quote, a bracket, a brace).
struct StreamByteClasses
{
    unsigned char inString[256];
    unsigned char outside[256];
    constexpr StreamByteClasses() : inString(), outside()
    {
        for (int c = 0; c < 256; ++c) {
            inString[c] = (c == '"' || c == '\\') ? 1 : 0;
            outside[c] = (c == '"' || c == '{' || c == '[' || c == '}' || c == ']') ? 1 : 0;
        }
    }
};
constexpr StreamByteClasses StreamClasses;

} // namespace

struct JsonStreamReader::State
{
    Source source;
    std::unique_ptr<char[]> data;
    qsizetype capacity = 0;
    qsizetype size = 0; // bytes held
    qsizetype at = 0;   // the first byte not read yet
    bool started = false;
    bool ended = false;
    bool failed = false;
};

JsonStreamReader::JsonStreamReader(Source source) : m_state(std::make_unique<State>())
{
    m_state->source = std::move(source);
}

JsonStreamReader::~JsonStreamReader() = default;

bool JsonStreamReader::fill()
{
    State& s = *m_state;
    if (s.ended || s.failed)
        return false;
    // What has been read goes, once it is worth moving what is left.
    if (s.at > 0 && (s.at >= StreamPiece * 4 || s.at * 2 >= s.size)) {
        std::memmove(s.data.get(), s.data.get() + s.at, size_t(s.size - s.at));
        s.size -= s.at;
        s.at = 0;
    }
    if (s.capacity - s.size < StreamPiece) {
        const qsizetype capacity = std::max(s.capacity * 2, s.size + StreamPiece);
        auto grown = std::make_unique<char[]>(size_t(capacity));
        if (s.size > 0)
            std::memcpy(grown.get(), s.data.get(), size_t(s.size));
        s.data = std::move(grown);
        s.capacity = capacity;
    }
    const qsizetype got = s.source(s.data.get() + s.size, s.capacity - s.size);
    if (got < 0) {
        s.failed = true;
        return false;
    }
    if (got == 0) {
        s.ended = true;
        return false;
    }
    s.size += got;
    return true;
}

char JsonStreamReader::peek()
{
    State& s = *m_state;
    if (!s.started) {
        s.started = true;
        while (s.size < 3 && fill()) {
        }
        if (s.size >= 3 && std::memcmp(s.data.get(), "\xef\xbb\xbf", 3) == 0)
            s.at = 3;
    }
    for (;;) {
        while (s.at < s.size && isJsonSpace(s.data[s.at]))
            ++s.at;
        if (s.at < s.size)
            return s.data[s.at];
        if (!fill())
            return 0;
    }
}

void JsonStreamReader::take()
{
    State& s = *m_state;
    if (s.at < s.size)
        ++s.at;
}

qsizetype JsonStreamReader::valueEnd(qsizetype begin, int depth)
{
    State& s = *m_state;
    // Offsets, not pointers: reading more text may move what is held.
    qsizetype pos = begin;
    const auto more = [&] {
        s.at = begin; // the value is still needed: keep it
        const bool got = fill();
        pos -= begin - s.at;
        begin = s.at;
        return got;
    };
    const char first = s.data[pos];
    if (first != '{' && first != '[' && first != '"') {
        for (;;) {
            while (pos < s.size && !endsScalar(s.data[pos]))
                ++pos;
            if (pos < s.size)
                return pos;
            if (!more())
                return s.failed ? -1 : pos; // the text ends with it
        }
    }
    int open = 0;
    bool inString = false;
    for (;;) {
        const char* data = s.data.get();
        const qsizetype size = s.size;
        while (pos < size) {
            if (inString) {
                while (pos < size && !StreamClasses.inString[uchar(data[pos])])
                    ++pos;
                if (pos >= size)
                    break;
                if (data[pos] == '\\') {
                    if (pos + 1 >= size)
                        break; // the escaped byte is still to come
                    pos += 2;
                    continue;
                }
                inString = false;
                ++pos;
                if (open == 0)
                    return pos; // a string on its own
                continue;
            }
            while (pos < size && !StreamClasses.outside[uchar(data[pos])])
                ++pos;
            if (pos >= size)
                break;
            const char c = data[pos++];
            if (c == '"') {
                inString = true;
            } else if (c == '{' || c == '[') {
                if (++open + depth > JsonScanner::MaxDepth)
                    return -1;
            } else if (--open <= 0) {
                return open == 0 ? pos : -1;
            }
        }
        if (!more())
            return -1;
    }
}

bool JsonStreamReader::readValue(JsonScanner::Span* value, int depth, bool check)
{
    if (peek() == 0)
        return false;
    State& s = *m_state;
    JsonScanner::Span read;
    if (check) {
        // Most values lie whole in what is held: checked there at once. One
        // that may go on past it (a container or string cut off, a number
        // at its end) is first read whole.
        const JsonScanner held(QByteArrayView(s.data.get(), s.size));
        if (held.readValue(s.at, &read, nullptr, nullptr, depth) && (read.end < s.size || s.ended)) {
            *value = read;
            s.at = read.end;
            return true;
        }
    }
    qsizetype end = -1;
    if (!check) {
        // A text checked before: a value that ends in what is held is found
        // there by its strings (memchr) and brackets alone.
        const JsonScanner held(QByteArrayView(s.data.get(), s.size));
        end = held.skipValue(s.at, s.size, JsonScanner::MaxDepth - depth);
        if (end >= s.size)
            end = -1; // a number or literal may go on past it
    }
    if (end < 0)
        end = valueEnd(s.at, depth);
    if (end < 0)
        return false;
    // The value may have moved while more text was read: it starts where
    // reading stands.
    const qsizetype begin = s.at;
    if (check) {
        const JsonScanner scanner(QByteArrayView(s.data.get(), end));
        if (!scanner.readValue(begin, &read, nullptr, nullptr, depth) || read.begin != begin || read.end != end)
            return false;
    }
    value->begin = begin;
    value->end = end;
    s.at = end;
    return true;
}

JsonScanner JsonStreamReader::scanner() const
{
    return JsonScanner(QByteArrayView(m_state->data.get(), m_state->size));
}

bool JsonStreamReader::atEnd()
{
    return peek() == 0 && !m_state->failed;
}

bool JsonStreamReader::failed() const
{
    return m_state->failed;
}
