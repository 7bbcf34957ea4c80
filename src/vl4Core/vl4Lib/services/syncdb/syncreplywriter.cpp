#include "services/syncdb/syncreplywriter.h"

#include "exceptions/networkexception.h"
#include "repos/entityrepo.h"
#include "repos/writetransaction.h"
#include "services/syncdb/shared/tablesupdater.h"
#include "utils/dbconnectionmanager.h"
#include "utils/gunzipstream.h"
#include "utils/jsonscanner.h"
#include "utils/jsonstreamreader.h"
#include "utils/readahead.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonValue>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

namespace {

qint64 wholeNumberOf(const QJsonValue& value)
{
    if (!value.isDouble())
        return 0;
    const double number = value.toDouble();
    const qint64 integer = value.toInteger();
    if (!std::isfinite(number) || double(integer) != number)
        return 0;
    return integer;
}

[[noreturn]] void malformed()
{
    throw NetworkException(NetworkException::MalformedAnswer, 1, QJsonObject());
}

// What a walk over the reply's top level meets, in text order.
class ReplyVisitor
{
public:
    virtual ~ReplyVisitor() = default;
    // A member "timestamp" of the top level.
    virtual void timestamp(const JsonScanner& /*scanner*/, JsonScanner::Span /*value*/) {}
    // A member "tables" of the top level; its tables follow when it is an object.
    virtual void tablesMember(bool /*isObject*/) {}
    // A member of a "tables" object; whether its rows are wanted (an array's).
    virtual bool table(const QString& name, bool isArray) = 0;
    virtual void row(const JsonScanner& /*scanner*/, JsonScanner::Span /*row*/) {}
    // After the last row of a table that is an array.
    virtual void tableEnd() {}
    // Whether the rest of the text is not needed.
    virtual bool done() const { return false; }
};

QString replyKey(JsonStreamReader& reader, int depth, bool check)
{
    JsonScanner::Span key;
    if (reader.peek() != '"' || !reader.readValue(&key, depth, check))
        malformed();
    QString decoded;
    if (!JsonScanner::decodeString(reader.scanner().textOf(key), &decoded))
        malformed();
    if (reader.peek() != ':')
        malformed();
    reader.take();
    return decoded;
}

void skipReplyValue(JsonStreamReader& reader, int depth, bool check)
{
    JsonScanner::Span value;
    if (!reader.readValue(&value, depth, check))
        malformed();
}

// Walks the members of an object whose '{' is next, calling `member` with each
// key (the ':' read); false once the visitor is done.
template <typename Member>
bool walkReplyObject(JsonStreamReader& reader, int depth, bool check, const ReplyVisitor& visitor, Member member)
{
    reader.take(); // '{'
    if (reader.peek() == '}') {
        reader.take();
        return true;
    }
    for (;;) {
        const QString key = replyKey(reader, depth + 1, check);
        member(key);
        if (visitor.done())
            return false;
        const char next = reader.peek();
        reader.take();
        if (next == '}')
            return true;
        if (next != ',')
            malformed();
    }
}

// One reading of the reply: its top level, the tables of each "tables"
// object and the rows of each table, one value at a time. Throws
// MalformedAnswer where the text is not what it must be.
void walkReply(JsonStreamReader& reader, ReplyVisitor& visitor, bool check)
{
    const char first = reader.peek();
    if (first == '[') {
        skipReplyValue(reader, 0, check); // an array holds no tables
    } else if (first != '{') {
        malformed();
    } else {
        const bool whole = walkReplyObject(reader, 0, check, visitor, [&](const QString& key) {
            if (key == QLatin1String("timestamp")) {
                JsonScanner::Span value;
                if (!reader.readValue(&value, 1, check))
                    malformed();
                visitor.timestamp(reader.scanner(), value);
                return;
            }
            if (key != QLatin1String("tables")) {
                skipReplyValue(reader, 1, check);
                return;
            }
            const bool isObject = reader.peek() == '{';
            visitor.tablesMember(isObject);
            if (!isObject) {
                skipReplyValue(reader, 1, check);
                return;
            }
            walkReplyObject(reader, 1, check, visitor, [&](const QString& name) {
                const bool isArray = reader.peek() == '[';
                const bool wanted = visitor.table(name, isArray);
                if (!isArray) {
                    skipReplyValue(reader, 2, check);
                    return;
                }
                reader.take(); // '['
                if (reader.peek() == ']') {
                    reader.take();
                } else {
                    for (;;) {
                        JsonScanner::Span row;
                        if (!reader.readValue(&row, 3, check))
                            malformed();
                        if (wanted)
                            visitor.row(reader.scanner(), row);
                        const char next = reader.peek();
                        reader.take();
                        if (next == ']')
                            break;
                        if (next != ',')
                            malformed();
                    }
                }
                visitor.tableEnd();
            });
        });
        if (!whole)
            return; // the rest was checked by the first reading
    }
    if (!reader.atEnd())
        malformed();
}

// The first reading: checks the whole text and notes what the parsed object
// would hold: the last "timestamp", and of the last "tables" object each
// name's last member (as QJsonObject keeps it).
class ReplySurvey : public ReplyVisitor
{
public:
    struct Table
    {
        int member = 0; // its place among the table members of the text
        bool isArray = false;
        int rows = 0;
    };

    void timestamp(const JsonScanner& scanner, JsonScanner::Span value) override
    {
        QByteArray wrapped;
        wrapped.append('[').append(scanner.textOf(value)).append(']');
        timestampValue = wholeNumberOf(QJsonDocument::fromJson(wrapped).array().at(0));
    }
    void tablesMember(bool) override { tables.clear(); }
    bool table(const QString& name, bool isArray) override
    {
        current = &tables[name];
        *current = Table{++members, isArray, 0};
        return true;
    }
    void row(const JsonScanner&, JsonScanner::Span) override { ++current->rows; }

    qint64 timestampValue = 0;
    QMap<QString, Table> tables;

private:
    int members = 0;
    Table* current = nullptr;
};

// A later reading: writes the rows of the tables to write, in key order,
// each with the shared table rule.
class ReplyApplier : public ReplyVisitor
{
public:
    struct Pending
    {
        int member = 0;
        QString local;
    };

    ReplyApplier(const QSqlDatabase& db, const QList<Pending>& pending,
                 const std::function<void(const QString&)>& tableStarting, SyncReplyWriter::Result* result)
        : db(db), pending(pending), tableStarting(tableStarting), result(result)
    {
    }

    bool table(const QString&, bool) override
    {
        ++members;
        if (next >= pending.size() || pending[next].member != members)
            return false;
        const QString& local = pending[next].local;
        if (tableStarting)
            tableStarting(local);
        writer = std::make_unique<TablesUpdater::RowWriter>(db, local, "[SYNC]");
        if (!writer->tableFound()) {
            writer.reset();
            ++next;
            return false;
        }
        return true;
    }
    void row(const JsonScanner& scanner, JsonScanner::Span row) override { writer->write(scanner, row); }
    void tableEnd() override
    {
        if (!writer)
            return;
        const TablesUpdater::WriteResult written = writer->finish();
        writer.reset();
        result->tables << pending[next].local;
        result->rows += written.written;
        result->skipped += written.skipped;
        ++next;
    }
    bool done() const override { return next >= pending.size(); }
    // Starts another reading from the top.
    void restart() { members = 0; }

private:
    const QSqlDatabase& db;
    const QList<Pending>& pending;
    const std::function<void(const QString&)>& tableStarting;
    SyncReplyWriter::Result* result;
    std::unique_ptr<TablesUpdater::RowWriter> writer;
    qsizetype next = 0;
    int members = 0;
};

// A reading of the reply text: a new stream over it for each reading.
using ReplyReading = std::function<JsonStreamReader::Source()>;

SyncReplyWriter::Result applyReply(const ReplyReading& reading, const QMap<QString, QString>& tables,
                                   const std::function<void(const QString&)>& tableStarting,
                                   const std::function<void()>& beforeCommit)
{
    SyncReplyWriter::Result result;
    QList<ReplyApplier::Pending> pending;
    {
        ReplySurvey survey;
        JsonStreamReader reader(reading());
        walkReply(reader, survey, true);
        result.timestamp = survey.timestampValue;
        for (auto it = survey.tables.constBegin(); it != survey.tables.constEnd(); ++it) {
            const auto local = tables.constFind(it.key());
            if (local != tables.constEnd() && it->isArray && it->rows > 0)
                pending.append({it->member, local.value()});
        }
    }

    const QSqlDatabase db = DbConnectionManager::instance()->database();
    WriteTransaction transaction(db);
    ReplyApplier applier(db, pending, tableStarting, &result);
    // Each reading writes the next tables in key order as the text meets
    // them; a table that comes before one of lower key waits for the next.
    while (!applier.done()) {
        JsonStreamReader reader(reading());
        applier.restart();
        walkReply(reader, applier, false);
    }
    if (result.timestamp != 0)
        EntityRepo::setConfigValue(QStringLiteral("last_update"), QString::number(result.timestamp));
    if (beforeCommit)
        beforeCommit();
    transaction.commit();
    return result;
}

// A stream over bytes held whole.
JsonStreamReader::Source heldText(const QByteArray& text)
{
    return [&text, at = qsizetype(0)](char* to, qsizetype max) mutable {
        const qsizetype count = std::min(max, text.size() - at);
        std::memcpy(to, text.constData() + at, size_t(count));
        at += count;
        return count;
    };
}

} // namespace

qint64 SyncReplyWriter::timestampOf(const QJsonObject& reply)
{
    return wholeNumberOf(reply.value(QLatin1String("timestamp")));
}

SyncReplyWriter::Result SyncReplyWriter::apply(const QJsonObject& reply, const QMap<QString, QString>& tables,
                                               const std::function<void(const QString&)>& tableStarting,
                                               const std::function<void()>& beforeCommit)
{
    return apply(QJsonDocument(reply).toJson(QJsonDocument::Compact), tables, tableStarting, beforeCommit);
}

SyncReplyWriter::Result SyncReplyWriter::apply(const QByteArray& replyText, const QMap<QString, QString>& tables,
                                               const std::function<void(const QString&)>& tableStarting,
                                               const std::function<void()>& beforeCommit)
{
    return applyBody(replyText, QByteArray(), tables, tableStarting, beforeCommit);
}

SyncReplyWriter::Result SyncReplyWriter::applyBody(const QByteArray& body, const QByteArray& contentEncoding,
                                                   const QMap<QString, QString>& tables,
                                                   const std::function<void(const QString&)>& tableStarting,
                                                   const std::function<void()>& beforeCommit)
{
    if (contentEncoding.isEmpty())
        return applyReply([&body] { return heldText(body); }, tables, tableStarting, beforeCommit);
    if (contentEncoding != "gzip")
        throw NetworkException(NetworkException::UnknownContentEncoding, 1, QJsonObject());
    // The body is inflated a few pieces ahead on a thread of its own, while
    // the rows already inflated are checked and written.
    return applyReply(
        [&body] {
            auto inflating = std::make_shared<GunzipStream>(body);
            auto ahead = std::make_shared<ReadAhead>(
                [inflating](char* to, qsizetype max) { return inflating->read(to, max); });
            return JsonStreamReader::Source([ahead](char* to, qsizetype max) { return ahead->read(to, max); });
        },
        tables, tableStarting, beforeCommit);
}
