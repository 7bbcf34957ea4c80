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

#include <algorithm>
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
    // One pass checks the text and finds the top level, the tables and
    // their rows (depths 1, 2 and 3).
    const JsonScanner scanner(replyText);
    JsonScanner::Span root;
    JsonScanner::Outline outline;
    outline.depth = 3;
    if (!scanner.validate(&root, nullptr, &outline))
        malformed();
    QList<JsonScanner::OutlineEntry> members;
    QList<JsonScanner::OutlineEntry> tablesFound;
    QList<JsonScanner::Span> rows;
    for (const JsonScanner::OutlineEntry& entry : std::as_const(outline.entries)) {
        if (entry.depth == 1)
            members << entry;
        else if (entry.depth == 2)
            tablesFound << entry;
        else
            rows << entry.value;
    }
    outline.entries = {};
    const auto within = [](JsonScanner::Span outer, JsonScanner::Span inner) {
        return inner.begin > outer.begin && inner.end < outer.end;
    };
    const auto keyOf = [&](JsonScanner::Span key) {
        QString decoded;
        if (!JsonScanner::decodeString(scanner.textOf(key), &decoded))
            malformed();
        return decoded;
    };

    // The top level: the last "timestamp" and "tables" win, as in a QJsonObject.
    Result result;
    QMap<QString, JsonScanner::Span> replyTables;
    if (scanner.isObject(root)) {
        JsonScanner::Span tablesSpan;
        for (const JsonScanner::OutlineEntry& member : std::as_const(members)) {
            const QString key = keyOf(member.key);
            if (key == QLatin1String("timestamp")) {
                const QJsonArray value = parseElements(scanner, member.value, member.value);
                result.timestamp = wholeNumberOf(value.at(0));
            } else if (key == QLatin1String("tables")) {
                tablesSpan = member.value;
            }
        }
        if (scanner.isObject(tablesSpan)) {
            for (const JsonScanner::OutlineEntry& table : std::as_const(tablesFound)) {
                if (within(tablesSpan, table.value))
                    replyTables.insert(keyOf(table.key), table.value);
            }
        }
    }

    const QSqlDatabase db = DbConnectionManager::instance()->database();
    WriteTransaction transaction(db);
    for (auto it = replyTables.constBegin(); it != replyTables.constEnd(); ++it) {
        const auto local = tables.constFind(it.key());
        if (local == tables.constEnd() || !scanner.isArray(it.value()))
            continue;
        // The rows of the table: those of depth 3 inside its array (in text order).
        const JsonScanner::Span array = it.value();
        auto row = std::lower_bound(rows.cbegin(), rows.cend(), array.begin,
                                    [](JsonScanner::Span span, qsizetype at) { return span.begin < at; });
        if (row == rows.cend() || !within(array, *row))
            continue; // an empty table
        if (tableStarting)
            tableStarting(local.value());
        TablesUpdater::RowWriter writer(db, local.value(), "[SYNC]");
        if (!writer.tableFound())
            continue;
        // Each row is bound straight from the text, never built as a QJsonObject.
        for (; row != rows.cend() && within(array, *row); ++row)
            writer.write(scanner, *row);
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
