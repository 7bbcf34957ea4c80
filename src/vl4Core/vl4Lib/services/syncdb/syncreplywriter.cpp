#include "services/syncdb/syncreplywriter.h"

#include "exceptions/networkexception.h"
#include "repos/entityrepo.h"
#include "repos/writetransaction.h"
#include "services/syncdb/shared/tablesupdater.h"
#include "utils/dbconnectionmanager.h"
#include "utils/jsonscanner.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonValue>

#include <cmath>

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

// Parses the elements [first.begin, last.end) of an array, with the commas
// between them, as one array.
QJsonArray parseElements(const JsonScanner& scanner, JsonScanner::Span first, JsonScanner::Span last)
{
    const QByteArrayView elements = scanner.text().sliced(first.begin, last.end - first.begin);
    QByteArray batch;
    batch.reserve(elements.size() + 2);
    batch.append('[').append(elements).append(']');
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(batch, &error);
    if (error.error != QJsonParseError::NoError)
        malformed();
    return document.array();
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
    const JsonScanner scanner(replyText);
    JsonScanner::Span root;
    if (!scanner.validate(&root))
        malformed();

    // The top level: the last "timestamp" and "tables" win, as in a QJsonObject.
    Result result;
    QMap<QString, JsonScanner::Span> replyTables;
    QList<JsonScanner::Member> members;
    if (scanner.isObject(root)) {
        if (!scanner.members(root, &members))
            malformed();
        JsonScanner::Span tablesSpan;
        for (const JsonScanner::Member& member : std::as_const(members)) {
            if (member.key == QLatin1String("timestamp")) {
                const QJsonArray value = parseElements(scanner, member.value, member.value);
                result.timestamp = wholeNumberOf(value.at(0));
            } else if (member.key == QLatin1String("tables")) {
                tablesSpan = member.value;
            }
        }
        if (scanner.isObject(tablesSpan)) {
            if (!scanner.members(tablesSpan, &members))
                malformed();
            for (const JsonScanner::Member& member : std::as_const(members))
                replyTables.insert(member.key, member.value);
        }
    }

    const QSqlDatabase db = DbConnectionManager::instance()->database();
    WriteTransaction transaction(db);
    for (auto it = replyTables.constBegin(); it != replyTables.constEnd(); ++it) {
        const auto local = tables.constFind(it.key());
        if (local == tables.constEnd() || !scanner.isArray(it.value()))
            continue;
        JsonScanner::ElementReader elements(scanner, it.value());
        JsonScanner::Span element;
        if (!elements.next(&element)) {
            if (elements.failed())
                malformed();
            continue; // an empty table
        }
        if (tableStarting)
            tableStarting(local.value());
        TablesUpdater::RowWriter writer(db, local.value(), "[SYNC]");
        if (!writer.tableFound())
            continue;
        // Each row is bound straight from the text (checked above), never
        // built as a QJsonObject.
        do
            writer.write(scanner, element);
        while (elements.next(&element));
        if (elements.failed())
            malformed();
        const TablesUpdater::WriteResult written = writer.finish();
        result.tables << local.value();
        result.rows += written.written;
        result.skipped += written.skipped;
    }
    if (result.timestamp != 0)
        EntityRepo::setConfigValue(QStringLiteral("last_update"), QString::number(result.timestamp));
    if (beforeCommit)
        beforeCommit();
    transaction.commit();
    return result;
}
