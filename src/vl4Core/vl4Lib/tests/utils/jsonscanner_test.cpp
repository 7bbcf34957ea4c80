/*
 * Checks JsonScanner with QJsonDocument as the reference, both for which texts are valid and for
 * what their strings and numbers mean. Tables of cases put the same bytes through the scanner and
 * the parser, and one document is cut at every length. The structural tests start from validate(),
 * which gives the root span or an outline; members() and the element reader then go down from a
 * span, and textOf() of the same scanner turns a span back into text.
 */
#include "utils/jsonscanner.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

// Judges by the parser's error code alone; the parsed document is dropped.
bool qtParses(const QByteArray& text)
{
    QJsonParseError error{};
    QJsonDocument::fromJson(text, &error);
    return error.error == QJsonParseError::NoError;
}

// Arrays inside one another, the innermost empty: nested(3) is "[[[]]]".
QByteArray nested(int depth)
{
    return QByteArray(depth, '[') + QByteArray(depth, ']');
}

} // namespace

// The scanner takes exactly the texts that QJsonDocument takes: a reply it
// passes must parse piece by piece later, and one it refuses must be one the
// parser refuses too.
TEST(JsonScannerTest, AcceptsExactlyWhatTheJsonParserAccepts)
{
    struct Case
    {
        const char* name;
        QByteArray text;
        bool valid;
    };
    // Several accepted rows are looser than strict JSON because the parser takes them: a byte
    // order mark, the escape \x, raw control characters, "1." and ".5". A number has to fit a
    // double: 1e999 overflows and 1e-400 would vanish to zero, so both are refused, while a zero
    // written as 0e-400 passes. The rows at MaxDepth and MaxDepth + 1 pin the scanner's nesting
    // limit to the parser's own.
    const Case cases[] = {
        {"empty object", "{}", true},
        {"empty array", " [ ] ", true},
        {"white space around", "\r\n\t {\"a\" : [ 1 , 2 ] }\n", true},
        {"byte order mark", "\xef\xbb\xbf[1]", true},
        {"escaped quote and brackets in a string", R"({"a":"x\"]}[{,\\"})", true},
        {"unicode escape", R"(["\u00e9\ud83d\ude00"])", true},
        {"lone surrogate escape", R"(["\ud800"])", true},
        {"other escaped character", R"(["\x"])", true},
        {"multi-byte UTF-8", "[\"\xd0\xbc\xd0\xb5\xd0\xbd\xd1\x8e \xf0\x9f\x98\x80\"]", true},
        {"control character in a string", "[\"a\tb\x01\"]", true},
        {"numbers", "[0,-0,1.5,-0.25E+3,1e5,12345678901234567890,1.,.5]", true},
        {"literals", "[true,false,null]", true},
        {"empty key", R"({"":1})", true},
        {"duplicate keys", R"({"a":1,"a":2})", true},
        {"deepest nesting", nested(JsonScanner::MaxDepth), true},
        {"empty text", "", false},
        {"only space", "  ", false},
        {"top-level number", "42", false},
        {"top-level string", R"("a")", false},
        {"garbage after", "[1] x", false},
        {"two documents", "{}{}", false},
        {"unclosed object", R"({"a":1)", false},
        {"unclosed string", R"(["abc)", false},
        {"bad unicode escape", R"(["\u00zz"])", false},
        {"short unicode escape", R"(["\u12"])", false},
        {"trailing comma in array", "[1,]", false},
        {"trailing comma in object", R"({"a":1,})", false},
        {"missing colon", R"({"a" 1})", false},
        {"key not a string", "{a:1}", false},
        {"missing comma", "[1 2]", false},
        {"leading zero", "[01]", false},
        {"minus alone", "[-]", false},
        {"exponent without digits", "[1e]", false},
        {"plus sign", "[+1]", false},
        {"number out of range", "[1e999]", false},
        {"number below the range", "[1e-400]", false},
        {"long fraction below the range", "[0." + QByteArray(400, '0') + "1]", false},
        {"zero with a large negative exponent", "[0e-400,0.000e-999]", true},
        {"smallest subnormal", "[5e-324]", true},
        {"bare word", "[tru]", false},
        {"invalid UTF-8 byte", "[\"\xff\"]", false},
        {"overlong UTF-8", "[\"\xc0\xaf\"]", false},
        {"UTF-8 surrogate", "[\"\xed\xa0\x80\"]", false},
        {"UTF-8 above U+10FFFF", "[\"\xf4\x90\x80\x80\"]", false},
        {"UTF-8 cut short", "[\"\xe2\x82\"]", false},
        {"mismatched brackets", "[1}", false},
        {"too deep", nested(JsonScanner::MaxDepth + 1), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(JsonScanner(c.text).validate(), c.valid);
        // Checks the table itself: if the parser's behaviour changes, this line fails with its own
        // message, apart from a failure of the scanner above.
        EXPECT_EQ(qtParses(c.text), c.valid) << "the table disagrees with QJsonDocument";
    }
}

TEST(JsonScannerTest, MembersAndElementsSkipWhatStringsAndNestedValuesHold)
{
    // Strings such as "]},[\"{" hold brackets, commas and an escaped quote, so a scan that counted
    // brackets without following strings would split the values in the wrong places.
    const QByteArray text = R"( {"time\"stamp" : 5, "tables":{"b":[{"s":"]},[\"{"},{"n":{"x":[1,{"y":"}"}]}},[],7],)"
                            R"( "a":[] ,"e":{}}} )";
    const JsonScanner scanner(text);
    JsonScanner::Span root;
    ASSERT_TRUE(scanner.validate(&root));
    // The root span leaves out the white space around the document.
    EXPECT_EQ(scanner.textOf(root), text.trimmed());

    QList<JsonScanner::Member> top;
    ASSERT_TRUE(scanner.members(root, &top));
    ASSERT_EQ(top.size(), 2);
    // The key arrives decoded: the text has a backslash before the inner quote, the member's key
    // does not.
    EXPECT_EQ(top[0].key, "time\"stamp");
    EXPECT_EQ(scanner.textOf(top[0].value), "5");
    EXPECT_EQ(top[1].key, "tables");

    QList<JsonScanner::Member> tables;
    ASSERT_TRUE(scanner.members(top[1].value, &tables));
    ASSERT_EQ(tables.size(), 3);
    EXPECT_EQ(tables[0].key, "b");
    EXPECT_EQ(tables[1].key, "a");
    EXPECT_EQ(tables[2].key, "e");
    EXPECT_TRUE(scanner.isArray(tables[1].value));
    EXPECT_TRUE(scanner.isObject(tables[2].value));

    QList<QByteArray> elements;
    JsonScanner::ElementReader reader(scanner, tables[0].value);
    JsonScanner::Span element;
    // next() returns false both at the end of the array and on an error, so failed() has to be
    // asked after the loop.
    while (reader.next(&element))
        elements << scanner.textOf(element).toByteArray();
    EXPECT_FALSE(reader.failed());
    // Elements come as their raw text, nested values whole: the array "b" gives two objects, an
    // empty array and a number, and the commas inside the objects separate nothing.
    const QList<QByteArray> expected{R"({"s":"]},[\"{"})", R"({"n":{"x":[1,{"y":"}"}]}})", "[]", "7"};
    EXPECT_EQ(elements, expected);

    JsonScanner::ElementReader empty(scanner, tables[1].value);
    EXPECT_FALSE(empty.next(&element));
    EXPECT_FALSE(empty.failed());

    // The value of "e" is an empty object. Its reader yields nothing, like the one on the empty
    // array above, but reports a failure.
    JsonScanner::ElementReader notAnArray(scanner, tables[2].value);
    EXPECT_FALSE(notAnArray.next(&element));
    EXPECT_TRUE(notAnArray.failed());

    QList<JsonScanner::Member> none;
    EXPECT_FALSE(scanner.members(tables[0].value, &none)) << "an array has no members";
}

// A reply cut off anywhere is refused cleanly: no crash, no read past the end.
TEST(JsonScannerTest, EveryTruncationOfADocumentIsRefused)
{
    // The mix of byte order mark, exponent, escapes, literals and a two-byte character makes the
    // cuts fall inside each kind of token.
    const QByteArray text = "\xef\xbb\xbf{\"timestamp\":-1.5e3,\"tables\":{\"menu\":[{\"id\":1,\"name\":\"a\\\"]}\\u00e9\","
                            "\"n\":{\"x\":[true,false,null]},\"t\":\"\xd0\xbc\"}],\"hall\":[]}}";
    // The whole text has to pass first, or the refusals below would prove nothing about the cuts.
    ASSERT_TRUE(JsonScanner(text).validate());
    // Stops one short of the full size. The outer object closes with the last byte, so no shorter
    // prefix is a complete document.
    for (qsizetype length = 0; length < text.size(); ++length) {
        SCOPED_TRACE(length);
        // A copy of exactly this length, so that a read past its end shows
        // under the address sanitizer.
        const QByteArray cut(text.constData(), length);
        // Starts at -1, so the check for at least 0 shows that validate() did set a position.
        qsizetype errorAt = -1;
        EXPECT_FALSE(JsonScanner(cut).validate(nullptr, &errorAt));
        EXPECT_GE(errorAt, 0);
        // The position may equal the length, meaning the text ended too early; for the empty cut,
        // 0 is the only value allowed.
        EXPECT_LE(errorAt, length);
        EXPECT_FALSE(qtParses(cut));
    }
}

TEST(JsonScannerTest, DecodesKeysWithTheirEscapes)
{
    struct Case
    {
        // The raw text of the string, with its quotes.
        QByteArray quoted;
        bool valid;
        QString decoded;
    };
    const Case cases[] = {
        {R"("menu")", true, "menu"},
        {R"("me\u006eu")", true, "menu"},
        {R"("a\"b\\c\/d")", true, "a\"b\\c/d"},
        {R"("")", true, ""},
        {"\"\xd0\xbc\"", true, QString::fromUtf8("\xd0\xbc")},
        {R"("open)", false, {}},
        {"1", false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.quoted.toStdString());
        QString decoded;
        EXPECT_EQ(JsonScanner::decodeString(c.quoted, &decoded), c.valid);
        // After a refusal nothing is expected of the output string.
        if (c.valid) {
            EXPECT_EQ(decoded, c.decoded);
        }
    }
}

// A value read straight from the text is the value the parsed document holds:
// a string's UTF-8 bytes (escapes decoded; a lone surrogate is left to the
// parser), and a number as the whole number or the double it parses to.
TEST(JsonScannerTest, ReadsStringsAndNumbersAsTheParsedDocumentHoldsThem)
{
    const QByteArray strings[] = {
        R"("")",         R"("plain")",          R"("q\"b\\s\/e")",     R"("\b\f\n\r\t")",
        R"("\u0041\u00e9\u0416\u20ac")", R"("\ud83c\udf72")", R"("a \u0000 b")", "\"\xd0\xb1 \xf0\x9f\x8d\xb2\"",
        R"("\ud83c")",   R"("\udf72\ud83c")",   R"("x\ud83cy")",
    };
    for (const QByteArray& quoted : strings) {
        SCOPED_TRACE(quoted.toStdString());
        // Wrapped in an array because the parser refuses a bare string at the top level.
        const QJsonDocument parsed = QJsonDocument::fromJson("[" + quoted + "]");
        ASSERT_TRUE(parsed.isArray());
        const QString expected = parsed.array().at(0).toString();
        // The view below owns no bytes, so the buffer is declared beside it and outlives the
        // comparison.
        QByteArray buffer;
        QByteArrayView text;
        if (JsonScanner::utf8Of(quoted, &buffer, &text)) {
            EXPECT_EQ(QString::fromUtf8(text), expected);
        } else {
            EXPECT_TRUE(quoted.contains("\\ud83c") || quoted.contains("\\udf72")) << "only a lone surrogate is left";
        }
    }

    // The values around 9223372036854775807 test the edge of qint64: that number is still whole,
    // while one more no longer fits and is read as a double.
    const QByteArray numbers[] = {
        "0",   "-0",     "7",       "-42",  "1.0",  "1.5",  "-2.25e1", "1e3",    "1E-2", "0.1",
        "123456789012345678", "9223372036854775807", "-9223372036854775808", "9223372036854775808",
        "-12345678901234567890", "4.5e15", "1e300",
    };
    for (const QByteArray& number : numbers) {
        SCOPED_TRACE(number.toStdString());
        const QJsonValue parsed = QJsonDocument::fromJson("[" + number + "]").array().at(0);
        ASSERT_TRUE(parsed.isDouble());
        // toInteger() gives 0 for a number that is not whole or does not fit. For 1.5 that
        // compares 0 with 1.5, so it is not whole; 1e3 compares 1000 with 1000, so it is.
        const bool wholeParsed = double(parsed.toInteger()) == parsed.toDouble();
        qint64 integer = 0;
        double real = 0;
        bool isInteger = false;
        JsonScanner::numberOf(number, &integer, &real, &isInteger);
        EXPECT_EQ(isInteger, wholeParsed);
        // Only the output that isInteger selects is compared; the other one is left unchecked.
        if (isInteger) {
            EXPECT_EQ(integer, parsed.toInteger());
        } else {
            EXPECT_EQ(real, parsed.toDouble());
        }
    }
}

// The outline of the checking pass names the values down to its depth, with
// their keys, in text order per depth, and nothing below it; strings that
// look like brackets do not count.
TEST(JsonScannerTest, OutlineNamesTheValuesDownToItsDepth)
{
    const QByteArray text = R"({"t":1,"tables":{"a":[{"x":"]}"},{}],"b":[]},"z":[[1],"{"]})";
    JsonScanner scanner(text);
    JsonScanner::Outline outline;
    // Members of the root are at depth 1, those of "tables" at 2 and the elements of "a" at 3. The
    // member "x" would be at 4, so it shows only inside its parent's text.
    outline.depth = 3;
    ASSERT_TRUE(scanner.validate(nullptr, nullptr, &outline));
    QStringList seen;
    for (const JsonScanner::OutlineEntry& entry : outline.entries)
        seen << QStringLiteral("%1 %2=%3")
                    .arg(entry.depth)
                    .arg(QString::fromUtf8(scanner.textOf(entry.key)), QString::fromUtf8(scanner.textOf(entry.value)));
    // A container follows the values inside it: the elements of "a" come first, then "a", then
    // "tables". Keys keep their quotes, and an array element has an empty key.
    const QStringList expected{
        "1 \"t\"=1",
        "3 =" + QString::fromUtf8(R"({"x":"]}"})"),
        "3 ={}",
        "2 \"a\"=" + QString::fromUtf8(R"([{"x":"]}"},{}])"),
        "2 \"b\"=[]",
        "1 \"tables\"=" + QString::fromUtf8(R"({"a":[{"x":"]}"},{}],"b":[]})"),
        "3 =1",
        "2 =[1]",
        "2 =\"{\"",
        "1 \"z\"=" + QString::fromUtf8(R"([[1],"{"])"),
    };
    EXPECT_EQ(seen, expected);

    // The same outline is used again, so this also checks that a pass replaces the old entries:
    // added to the ten from before, the three would make 13.
    outline.depth = 1;
    ASSERT_TRUE(scanner.validate(nullptr, nullptr, &outline));
    EXPECT_EQ(outline.entries.size(), 3) << "only the top level's members";
}
