#include "cloudsynctestutil.h"
#include "exceptions/appexception.h"
#include "gzipbody.h"
#include "exceptions/networkexception.h"
#include "logcapture.h"
#include "services/syncdb/shared/tablesupdater.h"
#include "services/syncdb/syncreplywriter.h"
#include "tempstore.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>


using namespace cloudsynctest;

namespace {

QJsonObject dish(int id, const QJsonValue& name, const QJsonValue& description = QJsonValue())
{
    return QJsonObject{{"id", id},           {"uuid", QStringLiteral("m-%1").arg(id)},
                       {"name", name},       {"price", 100},
                       {"is_bulk", 0},       {"is_active", 1},
                       {"is_free_price", 0}, {"sort_position", 1},
                       {"description", description},
                       {"created_at", 1},    {"updated_at", 1}};
}

QByteArray textOf(const QJsonValue& value)
{
    return QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact).sliced(1).chopped(1);
}

QByteArray rows(const QJsonArray& array)
{
    return QJsonDocument(array).toJson(QJsonDocument::Compact);
}

// A reply long enough to be read in many pieces (a row of it may end in any
// piece): `count` dishes with long texts, a hall and a client, the tables out
// of key order.
QByteArray longReply(int count)
{
    QJsonArray menu;
    for (int id = 1; id <= count; ++id)
        menu.append(dish(id, QStringLiteral("dish \"%1\" ]}").arg(id),
                         QStringLiteral("\u0441\u0443\u043f %1 ").arg(id).repeated(1 + id % 7)));
    return "{\"tables\":{\"menu\":" + rows(menu)
        + R"(,"hall":[{"id":1,"uuid":"h-1","name":"Main","created_at":1,"updated_at":1}],)"
          R"("client":[{"id":1,"uuid":"c-1","is_active":1,"is_male":0,"firstname":"A","phone_number":"+7900",)"
          R"("created_at":1,"updated_at":2}]},"timestamp":1700000000})";
}

class SyncReplyWriterTest : public ::testing::Test
{
protected:
    SyncReplyWriterTest() { installSchema(store); }

    SyncReplyWriter::Result apply(const QByteArray& text)
    {
        started.clear();
        return SyncReplyWriter::apply(text, tables, [this](const QString& table) { started << table; });
    }
    SyncReplyWriter::Result applyBody(const QByteArray& body, const QByteArray& encoding)
    {
        started.clear();
        return SyncReplyWriter::applyBody(body, encoding, tables, [this](const QString& table) { started << table; });
    }
    // What the store holds of the pulled tables, as one text.
    QString contents() const
    {
        return store.scalar("SELECT group_concat(id || '|' || name || '|' || ifnull(description, '') , '\n') "
                            "FROM (SELECT * FROM menu ORDER BY id)").toString()
            + store.scalar("SELECT group_concat(uuid || name, ',') FROM hall").toString()
            + store.scalar("SELECT group_concat(uuid || firstname, ',') FROM client").toString()
            + store.scalar("SELECT ifnull(max(value), '-') FROM config WHERE key = 'last_update'").toString();
    }
    int count(const QString& table) const
    {
        return store.scalar(QStringLiteral("SELECT COUNT(*) FROM `%1`").arg(table)).toInt();
    }
    QString menuText(const QString& column, int id) const
    {
        return store.scalar(QStringLiteral("SELECT `%1` FROM menu WHERE id = ?").arg(column), {id}).toString();
    }

    TempStore store;
    QMap<QString, QString> tables{{"menu", "menu"}, {"hall", "hall"}, {"client", "client"}};
    QStringList started;
};

} // namespace

// What a row holds reaches the store as it was sent, however its strings and
// nested values look to a scanner that only finds where rows end.
TEST_F(SyncReplyWriterTest, RowsArriveIntactWhateverTheirStringsAndNestedValuesHold)
{
    struct Case
    {
        const char* name;
        QJsonValue value;
        QString stored;
    };
    const Case cases[] = {
        {"escaped quotes and brackets", "a \"]}, [{\" b", "a \"]}, [{\" b"},
        {"backslashes", "C:\\menu\\", "C:\\menu\\"},
        {"control and unicode", QString::fromUtf8("\xd0\xb1\xd0\xbe\xd1\x80\xd1\x89\n\t\xf0\x9f\x8d\xb2"),
         QString::fromUtf8("\xd0\xb1\xd0\xbe\xd1\x80\xd1\x89\n\t\xf0\x9f\x8d\xb2")},
        {"nested object", QJsonObject{{"x", QJsonArray{1, QJsonObject{{"y", "}]"}}}}}, R"({"x":[1,{"y":"}]"}]})"},
        {"nested array", QJsonArray{QJsonArray{}, QJsonObject{}}, "[[],{}]"},
    };
    QJsonArray menu;
    for (int i = 0; i < int(std::size(cases)); ++i)
        menu.append(dish(i + 1, QStringLiteral("dish %1").arg(i + 1), cases[i].value));
    const QByteArray text = "{\"timestamp\":1700000000,\"tables\":{\"menu\":" + rows(menu) + "}}";

    const SyncReplyWriter::Result result = apply(text);

    EXPECT_EQ(result.rows, int(std::size(cases)));
    EXPECT_EQ(result.timestamp, 1700000000);
    for (int i = 0; i < int(std::size(cases)); ++i) {
        SCOPED_TRACE(cases[i].name);
        EXPECT_EQ(menuText("description", i + 1), cases[i].stored);
    }
}

// A row bound straight from the text stores each value exactly as the same
// row parsed into a QJsonObject stores it (TablesUpdater::writeRows): texts
// with every kind of escape, numbers whole or not (a TEXT column shows 1 and
// 1.0 apart), literals, nested values; a key given twice or escaped, and a
// key the table lacks.
TEST_F(SyncReplyWriterTest, ValuesFromTheTextAreStoredAsFromTheParsedRow)
{
    const QByteArray values[] = {
        R"("plain")", R"("")", R"("q\"b\\s\/ \b\f\n\r\t end")", R"("\u0416\u00e9 \u20ac")",
        R"("\ud83c\udf72 soup")", R"("lone \ud83c here")", R"("\udf72 low first")", R"("nul \u0000 inside")",
        "\"\xd0\xb1\xd0\xbe\xd1\x80\xd1\x89 \xf0\x9f\x8d\xb2\"", "0", "-0", "1.0", "1.5", "-2.25e1", "1e3",
        "123456789012345678", "9223372036854775807", "9223372036854775808", "-9223372036854775808",
        "-12345678901234567890", "1e-5", "0.1", "true", "false", "null", R"({"a":[1,"}"],"b":null})", "[]",
    };
    QByteArray text = "{\"tables\":{\"menu\":[";
    QJsonArray parsed;
    int id = 0;
    for (const QByteArray& value : values) {
        ++id;
        const QByteArray row = "{\"id\":" + QByteArray::number(id) + ",\"uuid\":\"m-" + QByteArray::number(id)
            + "\",\"name\":\"n\",\"price\":1,\"is_bulk\":0,\"is_active\":1,\"is_free_price\":0,\"sort_position\":1,"
              "\"created_at\":1,\"updated_at\":1,\"description\":" + value + ",\"not_a_column\":1}";
        text += (id > 1 ? "," : "") + row;
        QJsonObject reference = QJsonDocument::fromJson(row).object();
        reference.insert("id", id + 1000);
        reference.insert("uuid", QStringLiteral("m-%1").arg(id + 1000));
        parsed.append(reference);
    }
    // The last of a key given twice counts; an escaped key is the same key.
    text += R"(,{"id":999,"uuid":"m-999","n\u0061me":"n","price":1,"is_bulk":0,"is_active":1,"is_free_price":0,)"
            R"("sort_position":1,"created_at":1,"updated_at":1,"description":"first","description":"second"}]}})";

    LogCapture log;
    const SyncReplyWriter::Result result = apply(text);
    ASSERT_EQ(result.rows, id + 1);
    {
        QSqlDatabase db = store.db();
        db.transaction();
        TablesUpdater::writeRows(db, "menu", parsed, "[SYNC]");
        db.commit();
    }
    const QString stored = QStringLiteral("SELECT typeof(description) || ':' || hex(description) FROM menu WHERE id = ?");
    for (int i = 1; i <= id; ++i) {
        SCOPED_TRACE(values[i - 1].toStdString());
        EXPECT_EQ(store.scalar(stored, {i}).toString(), store.scalar(stored, {i + 1000}).toString());
    }
    EXPECT_EQ(menuText("description", 999), "second");
    EXPECT_EQ(menuText("name", 999), "n");
    EXPECT_EQ(log.matching("column=\"not_a_column\"").size(), 2) << "once by each road";
}

// The top level read from the text behaves as the parsed object did: tables in
// key order, a name given twice taken with its last value, empty tables and
// values of the wrong type skipped without a start.
TEST_F(SyncReplyWriterTest, TopLevelIsReadAsTheParsedObjectWouldBe)
{
    const QByteArray menu = rows({dish(1, "soup")});
    const QByteArray hall = R"([{"id":1,"uuid":"h-1","name":"Main","created_at":1,"updated_at":1}])";
    struct Case
    {
        const char* name;
        QByteArray text;
        QStringList started;
        int rows;
        qint64 timestamp;
    };
    const Case cases[] = {
        {"tables in key order", "{\"tables\":{\"menu\":" + menu + ",\"hall\":" + hall + "},\"timestamp\":9}",
         {"hall", "menu"}, 2, 9},
        {"empty table and unknown table", "{\"tables\":{\"menu\":[],\"nope\":" + menu + ",\"hall\":" + hall + "}}",
         {"hall"}, 1, 0},
        {"table that is not an array", "{\"tables\":{\"menu\":{\"id\":1},\"hall\":\"x\"}}", {}, 0, 0},
        {"tables that is not an object", "{\"timestamp\":3,\"tables\":[" + menu + "]}", {}, 0, 3},
        {"top-level array", "[{\"timestamp\":3}]", {}, 0, 0},
        {"last of a repeated name wins", "{\"tables\":{\"menu\":[],\"menu\":" + menu + "},\"timestamp\":1,\"timestamp\":2.5}",
         {"menu"}, 1, 0},
        {"escaped key", "{\"tables\":{\"me\\u006eu\":" + menu + "},\"time\\u0073tamp\":4}", {"menu"}, 1, 4},
        {"white space everywhere", "\n { \"tables\" : { \"menu\" : [ " + textOf(dish(1, "soup")) + " ] } } \n",
         {"menu"}, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const SyncReplyWriter::Result result = apply(c.text);
        EXPECT_EQ(started, c.started);
        EXPECT_EQ(result.tables, c.started);
        EXPECT_EQ(result.rows, c.rows);
        EXPECT_EQ(result.timestamp, c.timestamp);
        store.exec("DELETE FROM menu");
        store.exec("DELETE FROM hall");
    }
}

// A long table: a refused row anywhere in it is skipped with its line, and
// the lines stay those of one table (unknown keys once).
TEST_F(SyncReplyWriterTest, LongTablesAreWrittenInBatchesAndBadRowsAreSkipped)
{
    LogCapture log;
    constexpr int Long = 256;
    const int total = Long * 2 + 7;
    const int bad = Long + 3;
    QJsonArray menu;
    for (int id = 1; id <= total; ++id) {
        QJsonObject row = dish(id, id == bad ? QJsonValue() : QJsonValue(QStringLiteral("dish %1").arg(id)));
        row.insert("not_a_column", id);
        menu.append(row);
    }
    const SyncReplyWriter::Result result = apply("{\"tables\":{\"menu\":" + rows(menu) + "}}");

    EXPECT_EQ(result.rows, total - 1);
    EXPECT_EQ(result.skipped, 1);
    EXPECT_EQ(count("menu"), total - 1);
    EXPECT_EQ(menuText("name", total), QStringLiteral("dish %1").arg(total));
    EXPECT_EQ(log.matching(QStringLiteral("[SYNC] op=updateTable status=error table=\"menu\" row=\"m-%1\"").arg(bad))
                  .size(),
              1);
    EXPECT_EQ(log.matching("column=\"not_a_column\"").size(), 1);
}

// A body cut off anywhere, or one that is not JSON, fails as an unreadable
// answer before anything is written, and the store keeps what it had.
TEST_F(SyncReplyWriterTest, MalformedTextFailsCleanlyAndWritesNothing)
{
    apply("{\"tables\":{\"hall\":[{\"id\":9,\"uuid\":\"h-9\",\"name\":\"Kept\",\"created_at\":1,\"updated_at\":1}]}}");
    const QByteArray text = "{\"timestamp\":1700000000,\"tables\":{\"client\":[{\"id\":1,\"uuid\":\"c-1\",\"is_active\":1,"
                            "\"is_male\":0,\"firstname\":\"A \\\"]}\",\"phone_number\":\"+7900\",\"created_at\":1,\"updated_at\":2}],"
                            "\"menu\":" + rows({dish(1, "soup", QJsonObject{{"x", QJsonArray{1}}})}) + "}}";
    ASSERT_TRUE(QJsonDocument::fromJson(text).isObject());

    QList<QByteArray> bodies;
    for (qsizetype length = 0; length < text.size(); ++length)
        bodies << QByteArray(text.constData(), length);
    bodies << "<html>" << "null" << "{\"tables\":{\"menu\":[1,]}}" << text + "]";
    for (const QByteArray& body : bodies) {
        SCOPED_TRACE(body.toStdString());
        try {
            apply(body);
            ADD_FAILURE() << "applied";
        } catch (const NetworkException& e) {
            EXPECT_EQ(e.error(), NetworkException::MalformedAnswer);
            EXPECT_EQ(e.message(), "Неудалось разобрать ответ от сервера");
        }
        EXPECT_TRUE(started.isEmpty());
        EXPECT_EQ(count("client"), 0);
        EXPECT_EQ(count("menu"), 0);
        EXPECT_EQ(count("hall"), 1);
        EXPECT_EQ(store.scalar("SELECT COUNT(*) FROM config WHERE key = 'last_update'").toInt(), 0);
    }
}

// A store that runs out of room while a reply is applied (SQLITE_FULL at a
// page limit of the connection, wherever the room ends: in the first rows, in
// the last, at the pull's "last_update"): the reply fails whole, the store
// keeps the pull where it was, and once there is room the same reply applies.
TEST_F(SyncReplyWriterTest, AReplyThatRunsOutOfRoomAnywhereIsAppliedWholeOrNotAtAll)
{
    const auto pragma = [this](const QString& text) { return store.scalar(QStringLiteral("PRAGMA ") + text).toInt(); };
    store.exec("INSERT INTO config (key, value) VALUES ('last_update', '1600000000')");
    QJsonArray menu;
    for (int id = 1; id <= 6; ++id)
        menu.append(dish(id, QStringLiteral("dish %1").arg(id), QString(6000, QLatin1Char('d'))));
    const QByteArray reply = "{\"timestamp\":1700000000,\"tables\":{\"menu\":" + rows(menu) + "}}";
    int failed = 0;
    int applied = 0;
    for (int room = 0; room <= 24; ++room) {
        SCOPED_TRACE(room);
        store.exec("VACUUM");
        ASSERT_EQ(pragma("freelist_count"), 0);
        const int limit = pragma("page_count") + room;
        ASSERT_EQ(pragma(QStringLiteral("max_page_count = %1").arg(limit)), limit);
        bool written = true;
        try {
            apply(reply);
        } catch (const AppException& e) {
            written = false;
            EXPECT_TRUE(e.description().contains("full")) << e.description().toStdString();
        }
        pragma("max_page_count = 1073741823");
        if (written) {
            ++applied;
            EXPECT_EQ(count("menu"), 6);
            EXPECT_EQ(store.scalar("SELECT value FROM config WHERE key = 'last_update'").toString(), "1700000000");
        } else {
            ++failed;
            EXPECT_EQ(count("menu"), 0);
            EXPECT_EQ(store.scalar("SELECT value FROM config WHERE key = 'last_update'").toString(), "1600000000");
            EXPECT_NO_THROW(apply(reply));
            EXPECT_EQ(count("menu"), 6);
            EXPECT_EQ(store.scalar("SELECT value FROM config WHERE key = 'last_update'").toString(), "1700000000");
        }
        store.exec("DELETE FROM menu");
        store.exec("UPDATE config SET value = '1600000000' WHERE key = 'last_update'");
    }
    EXPECT_GT(failed, 0);
    EXPECT_GT(applied, 0);
    EXPECT_EQ(store.scalar("PRAGMA integrity_check").toString(), "ok");
}

// A compressed body is inflated as it is read and applied as its text is: the
// same rows, tables in key order although the text holds them otherwise, the
// same "last_update"; a long reply is read in many pieces.
TEST_F(SyncReplyWriterTest, ACompressedBodyIsAppliedAsItsText)
{
    constexpr int Dishes = 3000;
    const QByteArray text = longReply(Dishes);
    ASSERT_GT(text.size(), 4 * 64 * 1024) << "the reply must span many pieces of the stream";

    const SyncReplyWriter::Result fromText = apply(text);
    const QString expected = contents();
    EXPECT_EQ(fromText.rows, Dishes + 2);
    EXPECT_EQ(started, QStringList({"client", "hall", "menu"}));
    store.exec("DELETE FROM menu");
    store.exec("DELETE FROM hall");
    store.exec("DELETE FROM client");
    store.exec("DELETE FROM config");

    const SyncReplyWriter::Result fromBody = applyBody(gzipBody(text), "gzip");
    EXPECT_EQ(started, QStringList({"client", "hall", "menu"}));
    EXPECT_EQ(fromBody.tables, fromText.tables);
    EXPECT_EQ(fromBody.rows, Dishes + 2);
    EXPECT_EQ(fromBody.timestamp, 1700000000);
    EXPECT_EQ(count("menu"), Dishes);
    EXPECT_EQ(contents(), expected);
}

// A body cut short, one whose check sum is spoiled, or whose JSON breaks or
// ends after thousands of good rows fails as an unreadable answer before any
// table is started or any row written: the store keeps what it had, its
// "last_update" too. An encoding other than gzip is refused as unknown.
TEST_F(SyncReplyWriterTest, ABrokenBodyFailsWholeAndLeavesTheStoreAsItWas)
{
    store.exec("INSERT INTO config (key, value) VALUES ('last_update', '1600000000')");
    apply(R"({"tables":{"hall":[{"id":9,"uuid":"h-9","name":"Kept","created_at":1,"updated_at":1}]}})");
    const QString before = contents();
    const QByteArray text = longReply(3000);
    const QByteArray body = gzipBody(text);
    // After the 2500th dish: far past the first pieces of the stream.
    const qsizetype afterRows = text.indexOf("{\"created_at\":1,\"description\"", text.indexOf("\"m-2500\""));
    ASSERT_GT(afterRows, 0);
    struct Case
    {
        const char* name;
        QByteArray body;
        QByteArray encoding;
        int error;
    };
    const Case cases[] = {
        {"gzip cut in the middle", body.left(body.size() / 2), "gzip", NetworkException::MalformedAnswer},
        {"gzip cut early", body.left(body.size() / 10), "gzip", NetworkException::MalformedAnswer},
        {"gzip without its last byte", body.chopped(1), "gzip", NetworkException::MalformedAnswer},
        {"gzip check sum spoiled", body.chopped(8) + QByteArray(4, '\x5a') + body.right(4), "gzip",
         NetworkException::MalformedAnswer},
        {"JSON broken after many rows", gzipBody(text.left(afterRows) + "{\"id\":]" + text.mid(afterRows)), "gzip",
         NetworkException::MalformedAnswer},
        {"JSON ends after many rows", gzipBody(text.left(afterRows)), "gzip", NetworkException::MalformedAnswer},
        {"plain JSON cut after many rows", text.left(afterRows), "", NetworkException::MalformedAnswer},
        {"plain text sent as gzip", text, "gzip", NetworkException::MalformedAnswer},
        {"unknown encoding", body, "deflate", NetworkException::UnknownContentEncoding},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            applyBody(c.body, c.encoding);
            ADD_FAILURE() << "applied";
        } catch (const NetworkException& e) {
            EXPECT_EQ(e.error(), c.error);
        }
        EXPECT_TRUE(started.isEmpty());
        EXPECT_EQ(contents(), before);
    }
    EXPECT_NO_THROW(applyBody(body, "gzip"));
    EXPECT_EQ(count("menu"), 3000);
}
