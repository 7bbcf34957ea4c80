#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>

#include <limits>

// Reads JSON text held as bytes without building it: checks its syntax and
// finds where values begin and end, so that a large document (a cloud pull of
// a hundred thousand rows) can be taken apart piece by piece, each piece then
// parsed on its own by QJsonDocument.
//
// The syntax is the one QJsonDocument::fromJson takes (its tests hold the two
// side by side), so that a text passes here when it parses there: the document is one object or array with
// white space (and an optional UTF-8 byte order mark) around it; strings hold
// valid UTF-8, a backslash escapes one ASCII character and \u takes four hex
// digits; numbers are an optional minus, digits (no leading zero), an optional
// fraction and exponent, at least one digit and a finite value; nesting goes
// at most MaxDepth levels deep.
// Strings are read with their escapes, so a quote, a bracket or a brace inside
// a string never ends a value.
//
// The scanner keeps a view of the text: the text must outlive it.
class JsonScanner
{
public:
    static constexpr int MaxDepth = 1024;

    // The text of one value: the bytes [begin, end) of the scanned text.
    struct Span
    {
        qsizetype begin = 0;
        qsizetype end = 0;
        qsizetype size() const { return end - begin; }
    };

    struct Member
    {
        QString key;
        Span value;
    };

    explicit JsonScanner(QByteArrayView text) : m_text(text) {}

    QByteArrayView text() const { return m_text; }
    QByteArrayView textOf(Span span) const { return m_text.sliced(span.begin, span.size()); }

    // A value found while checking: its depth (the members or elements of
    // the top-level value are at depth 1), its key when it is a member (an
    // empty span for an element), and its text.
    struct OutlineEntry
    {
        int depth = 0;
        Span key;
        Span value;
    };
    // The values down to a depth, found in the same pass that checks the
    // text, so that a large document need not be walked again to find them.
    // Values of one depth come in text order; a container comes after the
    // values inside it.
    struct Outline
    {
        int depth = 0;
        QList<OutlineEntry> entries;
    };

    // Checks the whole text as one JSON document. On success `root` (when
    // given) is the span of the top-level object or array; on failure
    // `errorAt` (when given) is the offset of the first fault. `outline`
    // (when given) gets the values down to its depth.
    bool validate(Span* root = nullptr, qsizetype* errorAt = nullptr, Outline* outline = nullptr) const;

    // Reads one whole value starting at `at` (white space before it skipped).
    // Returns false, with the offset of the fault in `errorAt`, when the text
    // there is not a complete valid value. `around` is the number of
    // containers the value lies in, which count towards MaxDepth.
    bool readValue(qsizetype at, Span* value, qsizetype* errorAt = nullptr, Outline* outline = nullptr,
                   int around = 0) const;

    bool isObject(Span span) const { return span.size() > 0 && m_text.at(span.begin) == '{'; }
    bool isArray(Span span) const { return span.size() > 0 && m_text.at(span.begin) == '['; }

    // The members of an object span in text order, each key decoded. Like
    // ElementReader it takes the text as checked and finds each value's end
    // by its strings and brackets only. False when the span is not an object.
    bool members(Span object, QList<Member>* members) const;

    // Walks the elements of an array span one by one. The text is taken as
    // checked already (validate()): elements are found by following strings
    // and brackets only, which is several times faster than reading them
    // whole. On text that was not checked it stays inside the array's span
    // and never reads past it, but an element may then be any piece of it.
    class ElementReader
    {
    public:
        ElementReader(const JsonScanner& scanner, Span array);
        // The next element; false at the end of the array or when the text
        // does not hold an array there (then failed() is true).
        bool next(Span* element);
        bool failed() const { return m_failed; }

    private:
        const JsonScanner& m_scanner;
        Span m_array;
        qsizetype m_at;
        bool m_first = true;
        bool m_done = false;
        bool m_failed = false;
    };

    // Walks the members of a checked object span one by one, as ElementReader
    // walks an array's elements: each key as it stands in the text (quotes
    // included, escapes not decoded) and its value's span.
    class MemberReader
    {
    public:
        MemberReader(const JsonScanner& scanner, Span object);
        // The next member; false after the last one or when the text does
        // not hold an object there (then failed() is true).
        bool next(Span* key, Span* value);
        bool failed() const { return m_failed; }

    private:
        const JsonScanner& m_scanner;
        Span m_object;
        qsizetype m_at;
        bool m_first = true;
        bool m_done = false;
        bool m_failed = false;
    };

    // Decodes a JSON string's text (quotes included); false when it is not a
    // valid string.
    static bool decodeString(QByteArrayView quoted, QString* decoded);

    // The UTF-8 text of a checked JSON string (quotes included): its bytes
    // between the quotes when it holds no escape, else decoded into `buffer`
    // (and a view of it). False when an escape stands for what UTF-8 cannot
    // hold (a lone surrogate): decodeString then gives the text as
    // QJsonDocument does.
    static bool utf8Of(QByteArrayView quoted, QByteArray* buffer, QByteArrayView* text);

    // A checked JSON number as QJsonDocument gives it and as it is stored: a
    // whole number within the range of a qint64 as that integer (`*isInteger`
    // true), anything else as a double.
    static void numberOf(QByteArrayView number, qint64* integer, double* real, bool* isInteger);

    // The first byte from `at` on that is not white space (inline: a compact
    // text has none, and the call would cost more than the look).
    qsizetype skipSpace(qsizetype at) const
    {
        const char* data = m_text.data();
        const qsizetype size = m_text.size();
        while (at < size && (data[at] == ' ' || data[at] == '\n' || data[at] == '\r' || data[at] == '\t'))
            ++at;
        return at;
    }
    // The end of the checked value at `at` (no white space before it),
    // found without checking it again by following its strings and brackets
    // only; -1 when it does not end before `limit` (a number or literal
    // that reaches `limit` ends there) or opens more than `deepest`
    // containers one inside the other.
    qsizetype skipValue(qsizetype at, qsizetype limit, int deepest = std::numeric_limits<int>::max()) const;

private:
    // Reads a string starting at its opening quote; returns the offset after
    // the closing quote, or -1 (with the fault's offset in *errorAt).
    qsizetype readString(qsizetype at, qsizetype* errorAt) const;
    qsizetype readNumber(qsizetype at, qsizetype* errorAt) const;
    qsizetype readLiteral(qsizetype at, qsizetype* errorAt) const;
    qsizetype skipString(qsizetype at, qsizetype limit) const;

    QByteArrayView m_text;
};
