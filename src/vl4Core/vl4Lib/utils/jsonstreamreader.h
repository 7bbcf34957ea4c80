#pragma once

#include "utils/jsonscanner.h"

#include <QByteArrayView>

#include <functional>
#include <memory>

// Reads a JSON text that arrives piece by piece (an inflating body, a file)
// one value at a time, holding only the value being read and one piece of
// the text: a document of any length is walked in memory that does not grow
// with it. The caller walks the document's outer levels with peek() and
// take() and reads each value within them whole with readValue(), which hands
// it over as a span of scanner()'s text, to be taken apart by JsonScanner.
//
// With `check`, readValue() checks the value's syntax as JsonScanner does; a
// second walk over a text checked before may leave it out and only find where
// each value ends.
class JsonStreamReader
{
public:
    // Puts up to `max` next bytes of the text into `to`: their count, 0 at the
    // end of the text, -1 when the text cannot be read further.
    using Source = std::function<qsizetype(char* to, qsizetype max)>;

    explicit JsonStreamReader(Source source);
    ~JsonStreamReader();
    JsonStreamReader(const JsonStreamReader&) = delete;
    JsonStreamReader& operator=(const JsonStreamReader&) = delete;

    // The next byte after white space (and, at the very start, a UTF-8 byte
    // order mark), left unread; 0 at the end of the text or when the source
    // failed (failed()).
    char peek();
    // Reads the byte peek() gave.
    void take();
    // Reads the whole value that starts at the next byte after white space;
    // `depth` is the number of containers around it, which count towards
    // JsonScanner::MaxDepth. False when the text there is no complete value
    // (checked or not), or does not hold one before it ends.
    bool readValue(JsonScanner::Span* value, int depth, bool check);
    // The text the last value read lies in; valid until the next call.
    JsonScanner scanner() const;
    // Whether nothing but white space is left.
    bool atEnd();
    // Whether the source failed (a body that does not inflate).
    bool failed() const;

private:
    struct State;
    // Reads one more piece of the text behind what is held; false at its end.
    bool fill();
    // Where the value starting at `begin` ends, reading more text as needed;
    // -1 when it does not end, or nests too deep.
    qsizetype valueEnd(qsizetype begin, int depth);

    std::unique_ptr<State> m_state;
};
