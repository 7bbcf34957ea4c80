#include "utils/jsonwriter.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>
#include <functional>
#include <limits>

namespace {

QByteArray qtText(const QJsonObject& object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

} // namespace

// The writer's text is the text QJsonDocument writes for the same values
// (keys written in the order QJsonObject keeps them), so that a form written
// straight reads back as the object it stands for: texts with quotes,
// backslashes, control characters and letters outside ASCII; whole and
// fractional numbers, numbers that are not finite; nested objects and arrays.
TEST(JsonWriterTest, WritesWhatQJsonDocumentWritesForTheSameValues)
{
    struct Case
    {
        const char* name;
        std::function<void(JsonWriter&)> write;
        QJsonObject expected;
    };
    const QString tricky = QStringLiteral("\"Борщ\"\\ \n\r\t\b\f\x01\x1f end ✓");
    const Case cases[] = {
        {"empty object", [](JsonWriter&) {}, QJsonObject()},
        {"texts", [&](JsonWriter& json) { json.key("a").value(QString()).key("b").value(tricky); },
         QJsonObject{{"a", QString()}, {"b", tricky}}},
        {"numbers",
         [](JsonWriter& json) {
             json.key("big").value(std::numeric_limits<qint64>::max() / 4)
                 .key("half").value(0.5)
                 .key("inf").value(std::numeric_limits<double>::infinity())
                 .key("nan").value(std::nan(""))
                 .key("negative").value(-35000)
                 .key("tenth").value(0.1)
                 .key("whole").value(2.0);
         },
         QJsonObject{{"big", std::numeric_limits<qint64>::max() / 4},
                     {"half", 0.5},
                     {"inf", std::numeric_limits<double>::infinity()},
                     {"nan", std::nan("")},
                     {"negative", -35000},
                     {"tenth", 0.1},
                     {"whole", 2.0}}},
        {"keys with special characters",
         [](JsonWriter& json) {
             json.key("").value(1).key("\x01\x1f").value(2).key("\n\tключ ✓").value(5);
             json.key("a\"b").value(3).key("c\\").value(4).key("plain").value(6);
         },
         QJsonObject{{"", 1}, {"\x01\x1f", 2}, {"a\"b", 3}, {"c\\", 4}, {"\n\tключ ✓", 5}, {"plain", 6}}},
        {"flags", [](JsonWriter& json) { json.key("no").value(false).key("yes").value(true); },
         QJsonObject{{"no", false}, {"yes", true}}},
        {"nesting",
         [](JsonWriter& json) {
             json.key("empty").beginArray().endArray();
             json.key("list").beginArray();
             json.beginObject().key("kind").value(0).key("sum").value(100).endObject();
             json.beginObject().endObject();
             json.beginArray().value(1).value(QStringLiteral("x")).endArray();
             json.value(7);
             json.endArray();
             json.key("object").value(QJsonObject{{"type", "openShift"}, {"nested", QJsonObject{{"n", 1}}}});
         },
         QJsonObject{{"empty", QJsonArray()},
                     {"list", QJsonArray{QJsonObject{{"kind", 0}, {"sum", 100}}, QJsonObject(),
                                         QJsonArray{1, QStringLiteral("x")}, 7}},
                     {"object", QJsonObject{{"type", "openShift"}, {"nested", QJsonObject{{"n", 1}}}}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        JsonWriter json;
        json.beginObject();
        c.write(json);
        json.endObject();
        EXPECT_EQ(json.text(), qtText(c.expected));
        QJsonParseError error{};
        QJsonDocument::fromJson(json.text(), &error);
        EXPECT_EQ(error.error, QJsonParseError::NoError);
    }
}


// A whole document written by compact() is byte for byte the compact text of
// QJsonDocument: keys in the object's order, texts outside the basic plane
// and surrogates without their pair, integers kept as integers and whole
// doubles as doubles, nulls, nesting, and the empty and null documents.
TEST(JsonWriterTest, CompactWritesWhatQJsonDocumentWritesForADocument)
{
    const QString paired = QStringLiteral("суп 🍲 ✓");
    const QString lone = QStringLiteral("a") + QChar(0xD83C) + QStringLiteral("b") + QChar(0xDF72) + QChar(0xD800);
    const QJsonObject sale{
        {"zeta", "last"},
        {"alpha", paired},
        {"lone", lone},
        {"escapes", QStringLiteral("\"\\ \n\r\t\b\f\x01\x1f\x7f")},
        {"integer", qint64(1) << 60},
        {"negative", -35000},
        {"wholeDouble", 1e15},
        {"bigDouble", 1e20},
        {"fraction", 850.5},
        {"tiny", 1e-7},
        {"minusZero", -0.0},
        {"inf", std::numeric_limits<double>::infinity()},
        {"null", QJsonValue()},
        {"flags", QJsonArray{true, false, QJsonValue()}},
        {"items", QJsonArray{QJsonObject{{"name", "Борщ"}, {"price", 350.0}, {"quantity", 2}},
                             QJsonArray{}, QJsonObject{}, QJsonArray{QJsonArray{1, 2.5}}}},
        {"nested", QJsonObject{{"fiscalParams", QJsonObject{{"total", 850}, {"sign", "0123456789"}}}}},
    };
    const QJsonDocument documents[] = {
        QJsonDocument(sale),
        QJsonDocument(QJsonObject()),
        QJsonDocument(QJsonArray()),
        QJsonDocument(QJsonArray{sale, 1, QStringLiteral("x"), QJsonValue()}),
        QJsonDocument(),
    };
    for (const QJsonDocument& document : documents) {
        SCOPED_TRACE(document.toJson(QJsonDocument::Compact).toStdString());
        EXPECT_EQ(JsonWriter::compact(document), document.toJson(QJsonDocument::Compact));
    }
    EXPECT_EQ(JsonWriter::compact(sale), qtText(sale));
}

// An object written whole is the text QJsonDocument writes for it: whole
// numbers kept as such apart from doubles of whole values (2^60 as a double
// is written in its exponent form), every kind of value and nesting.
TEST(JsonWriterTest, CompactObjectIsQJsonDocumentsText)
{
    const QString tricky = QStringLiteral("\"Борщ\"\\ \n\r\t\b\f\x01\x1f\x7f end ✓ \U0001F600");
    const QList<QJsonObject> objects = {
        QJsonObject(),
        QJsonObject{{"uuid", "i-1"}, {"menu_id", 1}, {"quantity", 1.0}, {"price", 250}, {"comment", QJsonValue()},
                    {"created_at", qint64(1766131200)}, {"is_recipe_change", false}, {"status", "pending"}},
        QJsonObject{{"whole", qint64(1) << 60}, {"double", double(qint64(1) << 60)}, {"big", 1e20},
                    {"fraction", 0.1}, {"negative zero", -0.0}, {"small", -5e-324},
                    {"not finite", std::numeric_limits<double>::infinity()},
                    {"most", std::numeric_limits<qint64>::max()}, {"least", std::numeric_limits<qint64>::min()}},
        QJsonObject{{"text", tricky}, {tricky, true}, {"", ""}, {"B", 1}, {"a", 2}},
        QJsonObject{{"object", QJsonObject{{"n", 1}, {"list", QJsonArray{1, "x", QJsonValue()}}}},
                    {"array", QJsonArray{QJsonObject(), QJsonArray(), 2.5}}},
    };
    for (const QJsonObject& object : objects) {
        const QByteArray expected = qtText(object);
        SCOPED_TRACE(expected.toStdString());
        EXPECT_EQ(JsonWriter::compact(object), expected);
    }
}

// Texts are written eight units at a time while they stay plain ASCII: a
// character that must be escaped or encoded is found wherever it stands in
// such a block (first, last, in the middle, in the last short block), and
// the text is the one QJsonDocument writes.
TEST(JsonWriterTest, TextsAreWrittenRightWhereverTheirSpecialCharacterStands)
{
    const QList<QString> specials = {QStringLiteral("\""),  QStringLiteral("\\"),     QStringLiteral("\x01"),
                                     QStringLiteral("\x1f"), QStringLiteral("\x7f"),   QStringLiteral(" "),
                                     QStringLiteral("é"),    QStringLiteral("Щ"),      QStringLiteral("✓"),
                                     QStringLiteral("🍲"),   QString(QChar(0xD800)), QString(QChar(0xDC00)),
                                     QString(QChar(0x0120)), QString(QChar(0x2022))};
    for (const QString& special : specials) {
        for (int length = 0; length <= 25; ++length) {
            for (int at = 0; at <= length; ++at) {
                QString text;
                for (int i = 0; i < length; ++i)
                    text += QLatin1Char(char('a' + i % 26));
                text.insert(at, special);
                JsonWriter json;
                json.beginObject().key("t").value(text).endObject();
                ASSERT_EQ(json.text(), qtText(QJsonObject{{"t", text}}))
                    << "special " << special.toUtf8().toHex().constData() << ", length " << length << ", at " << at;
            }
        }
    }
}

// The writer keeps room ahead of its text and grows it as pieces come: a
// text many times longer than all the room so far, a long run of short
// pieces, a long key; its text read midway (which cuts the room off) and
// written on after. The texts read midway stay as they were read, and the
// whole is the text QJsonDocument writes.
TEST(JsonWriterTest, LongTextsAndTextsReadMidwayGiveQJsonDocumentsText)
{
    QString longText;
    for (int i = 0; i < 5000; ++i)
        longText += i % 97 == 0 ? QStringLiteral("\"Щ\n🍲") : QStringLiteral("ab");
    const QString longKey = QStringLiteral("z") + longText;

    JsonWriter json;
    json.beginObject().key("a").value(QStringLiteral("x"));
    const QByteArray early = json.text();
    json.key("b").value(longText);
    json.key("c").beginArray();
    QJsonArray numbers;
    for (int i = 0; i < 300; ++i) {
        json.value(qint64(i) * 1000003);
        numbers.append(qint64(i) * 1000003);
    }
    json.endArray();
    const QByteArray midway = json.text();
    json.key(longKey).value(true).endObject();

    const QByteArray expected =
        qtText(QJsonObject{{"a", "x"}, {"b", longText}, {"c", numbers}, {longKey, true}});
    EXPECT_EQ(early, QByteArray(R"({"a":"x")"));
    EXPECT_TRUE(expected.startsWith(midway)) << midway.size();
    EXPECT_GT(midway.size(), longText.size());
    EXPECT_EQ(json.text(), expected);
}
