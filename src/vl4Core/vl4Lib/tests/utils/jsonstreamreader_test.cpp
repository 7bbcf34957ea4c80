#include "utils/jsonscanner.h"
#include "utils/jsonstreamreader.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QList>

#include <algorithm>
#include <cstring>

namespace {

// A source that hands the text over in pieces of at most `piece` bytes.
JsonStreamReader::Source inPieces(const QByteArray& text, qsizetype piece)
{
    return [text, piece, at = qsizetype(0)](char* to, qsizetype max) mutable {
        const qsizetype count = std::min({max, piece, text.size() - at});
        std::memcpy(to, text.constData() + at, size_t(count));
        at += count;
        return count;
    };
}

// The whole text read as one document, piece by piece, as the pull reads it.
bool streamValidates(const QByteArray& text, qsizetype piece)
{
    JsonStreamReader reader(inPieces(text, piece));
    const char first = reader.peek();
    if (first != '{' && first != '[')
        return false;
    JsonScanner::Span value;
    return reader.readValue(&value, 0, true) && reader.atEnd();
}

// The elements of a top-level array, each read whole, as their texts.
QList<QByteArray> streamElements(const QByteArray& text, qsizetype piece, bool check, bool* ok)
{
    QList<QByteArray> elements;
    JsonStreamReader reader(inPieces(text, piece));
    *ok = false;
    if (reader.peek() != '[')
        return elements;
    reader.take();
    if (reader.peek() == ']') {
        reader.take();
        *ok = reader.atEnd();
        return elements;
    }
    for (;;) {
        JsonScanner::Span element;
        if (!reader.readValue(&element, 1, check))
            return elements;
        elements << reader.scanner().textOf(element).toByteArray();
        const char next = reader.peek();
        reader.take();
        if (next == ']')
            break;
        if (next != ',')
            return elements;
    }
    *ok = reader.atEnd();
    return elements;
}

QByteArray nestedArrays(int depth)
{
    return QByteArray(depth, '[') + QByteArray(depth, ']');
}

const qsizetype Pieces[] = {1, 2, 3, 5, 64 * 1024};

} // namespace

// Whatever the size of the pieces the text arrives in (a piece may end inside
// an escape, a UTF-8 sequence, a number or a literal), reading it as a stream
// takes exactly the texts the scanner takes whole.
TEST(JsonStreamReaderTest, AcceptsWhatTheScannerAcceptsWhereverThePiecesEnd)
{
    const QByteArray texts[] = {
        "{}", " [ ] ", "\xef\xbb\xbf[1]", "\xef\xbb", "\r\n\t {\"a\" : [ 1 , 2 ] }\n",
        R"({"a":"x\"]}[{,\\"})", R"(["\u00e9\ud83d\ude00", "\\", "\"", "\/"])",
        "[\"\xd0\xbc\xd0\xb5\xd0\xbd\xd1\x8e \xf0\x9f\x98\x80\"]", "[0,-0,1.5,-0.25E+3,1e5,12345678901234567890]",
        "[true,false,null]", nestedArrays(JsonScanner::MaxDepth), nestedArrays(JsonScanner::MaxDepth + 1), "",
        "  ", "42", R"("a")", "[1] x", "{}{}", R"({"a":1)", R"(["abc)", R"(["\u00zz"])", R"(["\u12"])", "[1,]",
        R"({"a":1,})", R"({"a" 1})", "[1 2]", "[01]", "[1e]", "[1e999]", "[tru]", "[truex]", "[\"\xff\"]",
        "[\"\xe2\x82\"]", "[1}", "{]", "[\"a\\", "[\"a\\\"]", "[12", "[-",
    };
    for (const QByteArray& text : texts) {
        SCOPED_TRACE(text.left(60).toStdString());
        const bool whole = JsonScanner(text).validate();
        for (const qsizetype piece : Pieces) {
            SCOPED_TRACE(piece);
            EXPECT_EQ(streamValidates(text, piece), whole);
        }
    }
    // Cut anywhere, a document is refused.
    const QByteArray document = "\xef\xbb\xbf{\"timestamp\":-1.5e3,\"tables\":{\"menu\":[{\"id\":1,\"name\":"
                                "\"a\\\"]}\\u00e9\",\"n\":{\"x\":[true,false,null]},\"t\":\"\xd0\xbc\"}],\"hall\":[]}}";
    ASSERT_TRUE(streamValidates(document, 1));
    for (qsizetype length = 0; length < document.size(); ++length) {
        SCOPED_TRACE(length);
        EXPECT_FALSE(streamValidates(QByteArray(document.constData(), length), 3));
    }
}

// Each element comes whole and as it stands in the text, wherever the pieces
// end, also when only its end is found (a text checked before); a value larger
// than a piece of the stream is held whole while it is read.
TEST(JsonStreamReaderTest, ElementsComeWholeAcrossPieces)
{
    const QByteArray big = "\"" + QByteArray(200 * 1024, 'x') + "\"";
    const QList<QByteArray> elements{R"({"s":"]},[\"{","n":{"x":[1,{"y":"}"}]}})", "[]", "7", "-2.5e-3", "true",
                                     "null", R"("\\")", big, "{}", R"("\u0416")"};
    QByteArray text = "[";
    for (qsizetype i = 0; i < elements.size(); ++i)
        text += (i ? " ,\n" : "") + elements[i];
    text += "]";
    for (const bool check : {true, false}) {
        for (const qsizetype piece : Pieces) {
            SCOPED_TRACE(piece);
            bool ok = false;
            EXPECT_EQ(streamElements(text, piece, check, &ok), elements);
            EXPECT_TRUE(ok);
        }
    }
    bool ok = true;
    streamElements("[1,{\"a\":}]", 2, true, &ok);
    EXPECT_FALSE(ok) << "a broken element is refused when checked";
    // The array around an element counts towards the depth, as in the whole text.
    for (const qsizetype piece : Pieces) {
        SCOPED_TRACE(piece);
        for (const int depth : {JsonScanner::MaxDepth - 1, JsonScanner::MaxDepth}) {
            const QByteArray deep = "[1," + nestedArrays(depth) + "]";
            for (const bool check : {true, false}) {
                streamElements(deep, piece, check, &ok);
                EXPECT_EQ(ok, JsonScanner(deep).validate()) << depth;
            }
        }
    }
}

// A source that fails (a body that stops inflating) ends the reading as a
// fault, never as the end of a text that happens to be complete.
TEST(JsonStreamReaderTest, AFailingSourceIsAFaultNotAnEnd)
{
    const QByteArray text = "[1,2,3]";
    JsonStreamReader reader([text, calls = 0](char* to, qsizetype max) mutable -> qsizetype {
        if (calls++ > 0)
            return -1;
        const qsizetype count = std::min(max, text.size());
        std::memcpy(to, text.constData(), size_t(count));
        return count;
    });
    ASSERT_EQ(reader.peek(), '[');
    JsonScanner::Span value;
    ASSERT_TRUE(reader.readValue(&value, 0, true));
    EXPECT_FALSE(reader.atEnd());
    EXPECT_TRUE(reader.failed());
}
