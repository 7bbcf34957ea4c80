#include "services/syncdb/shared/tablesupdater.h"

#include "exceptions/appexception.h"
#include "exceptions/dbexception.h"
#include "repos/writetransaction.h"
#include "utils/dbconnectionmanager.h"
#include "utils/logmessage.h"
#include "utils/sqlitestatement.h"

#include <QHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

#include <algorithm>
#include <cstring>
#include <memory>

namespace {

const char* const SourceFile = "tablesupdater.cpp";
// Rows refused in one call that get a line of their own; the rest are counted.
constexpr int MaxRowLines = 20;

const QStringList& snapshotTables()
{
    static const QStringList names{
        QStringLiteral("config"),
        QStringLiteral("user_general"),
        QStringLiteral("client"),
        QStringLiteral("shift"),
        QStringLiteral("shift_amount"),
        QStringLiteral("shift_transaction"),
        QStringLiteral("finance_category"),
        QStringLiteral("menu_category"),
        QStringLiteral("menu"),
        QStringLiteral("department"),
        QStringLiteral("discount"),
        QStringLiteral("discount_step"),
        QStringLiteral("order"),
        QStringLiteral("receipt"),
        QStringLiteral("order_status"),
        QStringLiteral("receipt_item"),
        QStringLiteral("receipt_fiscal"),
        QStringLiteral("payment_type"),
        QStringLiteral("receipt_payment"),
        QStringLiteral("hall"),
        QStringLiteral("table"),
        QStringLiteral("barcode"),
        QStringLiteral("legal_entity"),
        QStringLiteral("kkt"),
        QStringLiteral("printer"),
        QStringLiteral("acquiring"),
        QStringLiteral("scanner"),
        QStringLiteral("kkt_payment_object"),
        QStringLiteral("recipe_change"),
        QStringLiteral("recipe_change_to"),
        QStringLiteral("recipe_change_to_size"),
        QStringLiteral("recipe_size"),
        QStringLiteral("recipe_item"),
        QStringLiteral("recipe"),
        QStringLiteral("scale"),
        QStringLiteral("nomenclature"),
        QStringLiteral("receipt_item_recipe_change"),
        QStringLiteral("recipe_change_group"),
        QStringLiteral("recipe_change_group_rule"),
        QStringLiteral("tap"),
        QStringLiteral("keg"),
        QStringLiteral("keg_action"),
        QStringLiteral("order_screen_app"),
        QStringLiteral("promo_image"),
        QStringLiteral("warehouse"),
        QStringLiteral("warehouse_remaining"),
        QStringLiteral("warehouse_writeoff_reason"),
        QStringLiteral("nomenclature_category"),
        QStringLiteral("nomenclature_packaging"),
    };
    return names;
}

// Tables that are never written from the network by a peer.
const QSet<QString>& peerForbidden()
{
    static const QSet<QString> names{QStringLiteral("config"), QStringLiteral("sync"), QStringLiteral("http_sync"),
                                     QStringLiteral("migrations")};
    return names;
}

QString identifier(const QString& name)
{
    QString quoted = name;
    quoted.replace(QLatin1Char('`'), QLatin1String("``"));
    return QLatin1Char('`') + quoted + QLatin1Char('`');
}

// The statement for one row of the table: a merge on uuid for the newer-wins
// tables, a plain insert (the table's key replaces) for the others.
QString insertStatement(const QString& table, const QStringList& columns, bool newerWins)
{
    const QString name = identifier(table);
    QStringList quoted;
    quoted.reserve(columns.size());
    for (const QString& column : columns)
        quoted << identifier(column);
    QString placeholders(columns.size() * 2 - 1, QLatin1Char('?'));
    for (qsizetype i = 1; i < placeholders.size(); i += 2)
        placeholders[i] = QLatin1Char(',');
    QString sql = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)").arg(name, quoted.join(QLatin1Char(',')), placeholders);
    if (!newerWins)
        return sql;
    QStringList assignments;
    for (const QString& column : columns) {
        if (column == QLatin1String("updated_at"))
            continue;
        assignments << identifier(column) + QLatin1String(" = excluded.") + identifier(column);
    }
    assignments << QStringLiteral("updated_at = excluded.updated_at");
    sql += QStringLiteral(" ON CONFLICT(uuid) DO UPDATE SET %1 WHERE excluded.updated_at >= %2.updated_at")
               .arg(assignments.join(QLatin1String(", ")), name);
    return sql;
}

// The first column of every row of a query with one bound value.
QStringList namesOf(const QSqlDatabase& db, const QString& sql, const QString& value)
{
    QSqlQuery query(db);
    query.setForwardOnly(true);
    if (!query.prepare(sql))
        throw DBException(query.lastError());
    query.addBindValue(value);
    if (!query.exec())
        throw DBException(query.lastError());
    QStringList names;
    while (query.next())
        names << query.value(0).toString();
    return names;
}

// The columns of each unique index of the table (its primary key's among
// them unless it is the rowid), the last made first.
QList<QStringList> uniqueIndexes(const QSqlDatabase& db, const QString& table)
{
    const QStringList indexes =
        namesOf(db, QStringLiteral("SELECT name FROM pragma_index_list(?) WHERE \"unique\" = 1 ORDER BY seq DESC"), table);
    QList<QStringList> columns;
    for (const QString& index : indexes) {
        const QStringList named =
            namesOf(db, QStringLiteral("SELECT name FROM pragma_index_info(?) ORDER BY seqno"), index);
        // A key on an expression has no name for it: no row names its value.
        if (!named.contains(QString()))
            columns << named;
    }
    return columns;
}

// The columns of the table's unique key on which a received row meets the
// stored one: "uuid" when the table has it unique, else its first unique
// key; empty when it has none.
QStringList uniqueKey(const QList<QStringList>& indexes)
{
    for (const QStringList& columns : indexes) {
        if (columns == QStringList{QStringLiteral("uuid")})
            return columns;
    }
    return indexes.isEmpty() ? QStringList() : indexes.first();
}

// Whether a row may meet the stored one on `key` in one statement (an insert
// that turns into the update of the row the key finds): the key is the
// table's only unique one (no other row can be replaced or refused on
// another), and no trigger of the table tells an insert from an update.
bool mergesOnKey(const QSqlDatabase& db, const QString& table, const QList<QStringList>& indexes,
                 const QStringList& key)
{
    if (key.isEmpty() || indexes.size() != 1 || indexes.first() != key)
        return false;
    const QStringList primary = namesOf(db, QStringLiteral("SELECT name FROM pragma_table_info(?) WHERE pk > 0"), table);
    if (!std::all_of(primary.cbegin(), primary.cend(), [&](const QString& column) { return key.contains(column); }))
        return false;
    return namesOf(db,
                   QStringLiteral("SELECT name FROM (SELECT name, type, tbl_name FROM main.sqlite_master UNION ALL "
                                  "SELECT name, type, tbl_name FROM temp.sqlite_master) "
                                  "WHERE type = 'trigger' AND tbl_name = ?"),
                   table)
        .isEmpty();
}

// The value bound for a received JSON value: texts as texts, whole numbers as
// integers, other numbers as doubles, booleans as 1/0, null and missing as
// NULL; an array or object as its compact JSON text.
QVariant bindValueOf(const QJsonValue& value)
{
    switch (value.type()) {
    case QJsonValue::String:
        return value.toString();
    case QJsonValue::Double: {
        const double number = value.toDouble();
        const qint64 integer = value.toInteger();
        if (double(integer) == number)
            return integer;
        return number;
    }
    case QJsonValue::Bool:
        return value.toBool() ? 1 : 0;
    case QJsonValue::Array:
        return QString::fromUtf8(QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact));
    case QJsonValue::Object:
        return QString::fromUtf8(QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact));
    case QJsonValue::Null:
    case QJsonValue::Undefined:
        break;
    }
    return QVariant();
}

// A key that names the row in a log line (never the row's content).
QString rowKey(const QJsonObject& row)
{
    for (const char* key : {"uuid", "id", "key"}) {
        const QJsonValue value = row.value(QLatin1String(key));
        if (value.isString())
            return value.toString();
        if (value.isDouble())
            return QString::number(value.toInteger());
    }
    return QString();
}

void logLine(int level, const QString& text)
{
    logMessage(text, SourceFile, "updateTable", __LINE__, level);
}

} // namespace

TablesUpdater::TablesUpdater()
{
    for (const QString& name : snapshotTables())
        m_tables.insert(name, name);
}

QMap<QString, QString> TablesUpdater::tables() const
{
    return m_tables;
}

bool TablesUpdater::peerWritable(const QString& table) const
{
    return m_tables.contains(table) && !peerForbidden().contains(table);
}

bool TablesUpdater::isNewerWinsTable(const QString& table)
{
    return table == QLatin1String("order") || table == QLatin1String("receipt")
        || table == QLatin1String("receipt_item") || table == QLatin1String("receipt_item_recipe_change");
}

QStringList TablesUpdater::tableColumns(const QSqlDatabase& db, const QString& table)
{
    return namesOf(db, QStringLiteral("SELECT name FROM pragma_table_info(?)"), table);
}

struct TablesUpdater::RowWriter::State
{
    QSqlDatabase db;
    QString table;
    const char* tag = "";
    bool newerWins = false;
    QStringList columns;
    QStringList key; // the table's unique key (uniqueKey)
    bool merges = false; // mergesOnKey for the key rows meet the stored ones on
    QHash<QString, int> columnAt;
    // The same by the names' UTF-8 bytes, for keys read straight from a text.
    QHash<QByteArray, int> columnAtUtf8;
    int width = 0;
    // The statement of a row that names every column.
    std::unique_ptr<SqliteStatement> statement;
    // The statements of a row that names only some columns: the update of
    // the stored row with its key (null when the row does not name the key),
    // for the newer-wins tables a look whether the row is stored (newer), and
    // the insert of a row not stored. Each with the columns whose values it
    // takes, in the order of its placeholders (-1: NULL).
    // When the table allows it (mergesOnKey), `merge` does the same in one
    // statement; a row it refuses takes the steps above, which give the row
    // its own outcome (a stored row may hold what the insert lacks).
    struct Partial
    {
        std::unique_ptr<SqliteStatement> merge;
        QList<int> mergeColumns;
        std::unique_ptr<SqliteStatement> update;
        QList<int> updateColumns;
        std::unique_ptr<SqliteStatement> stored;
        QList<int> storedColumns;
        std::unique_ptr<SqliteStatement> insert;
        QList<int> insertColumns;
    };
    // By which columns a row names ('1' per named column).
    QHash<QByteArray, std::shared_ptr<Partial>> partial;
    QByteArray lastNamed;
    Partial* lastPartial = nullptr;
    QByteArray named;
    QList<QJsonValue> values;
    QSet<QString> reportedUnknown;
    // Rows read from a text: the value of each column, and the keys of the
    // previous row with their columns (rows of one table mostly repeat them).
    QList<JsonScanner::Span> spans;
    QList<QByteArray> lastKeys;
    QList<int> lastColumns;
    QList<QByteArray> buffers; // decoded texts, one per column
    QSet<QByteArray> unknownKeys;

    // The column of a member's key as it stands in the text; -1 when the
    // table has none (logged once per key).
    int columnOfKey(const JsonScanner& scanner, JsonScanner::Span key, int position);
    void reportUnknown(const QString& key);
    // The statements of a row naming the columns of `named` (made once per
    // set of columns).
    Partial& partialFor(const QByteArray& named);
    void makePartial(const QByteArray& named, Partial& made);
};

TablesUpdater::RowWriter::State::Partial& TablesUpdater::RowWriter::State::partialFor(const QByteArray& which)
{
    // Rows of one table mostly name the same columns: the last set is looked at first.
    if (lastPartial && which == lastNamed)
        return *lastPartial;
    std::shared_ptr<Partial>& found = partial[which];
    if (!found) {
        found = std::make_shared<Partial>();
        makePartial(which, *found);
    }
    lastNamed = which;
    lastPartial = found.get();
    return *found;
}

void TablesUpdater::RowWriter::State::makePartial(const QByteArray& which, Partial& made)
{
    const QString name = identifier(table);
    const QStringList keys = newerWins ? QStringList{QStringLiteral("uuid")} : key;
    const auto isNamed = [&](const QString& column) {
        const qsizetype at = columns.indexOf(column);
        return at >= 0 && which.at(at) == '1';
    };
    const bool keyNamed = !keys.isEmpty() && std::all_of(keys.cbegin(), keys.cend(), isNamed);

    QStringList some;
    QStringList assignments;
    QList<int> assigned;
    for (int i = 0; i < width; ++i) {
        if (which.at(i) != '1')
            continue;
        some << identifier(columns.at(i));
        made.insertColumns << i;
        if (!keys.contains(columns.at(i))) {
            assignments << identifier(columns.at(i)) + QLatin1String(" = ?");
            assigned << i;
        }
    }
    QString placeholders(some.size() * 2 - 1, QLatin1Char('?'));
    for (qsizetype i = 1; i < placeholders.size(); i += 2)
        placeholders[i] = QLatin1Char(',');
    made.insert = std::make_unique<SqliteStatement>(
        db, QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)").arg(name, some.join(QLatin1Char(',')), placeholders));
    if (!keyNamed)
        return;

    QStringList where;
    QList<int> keyColumns;
    for (const QString& column : keys) {
        where << identifier(column) + QLatin1String(" = ?");
        keyColumns << int(columns.indexOf(column));
    }
    if (assignments.isEmpty())
        assignments << identifier(keys.first()) + QLatin1String(" = ") + identifier(keys.first());
    made.updateColumns = assigned + keyColumns;
    QString update = QStringLiteral("UPDATE %1 SET %2 WHERE %3")
                         .arg(name, assignments.join(QLatin1String(", ")), where.join(QLatin1String(" AND ")));
    if (newerWins) {
        // Equal times replace; a row without its time never wins.
        update += QStringLiteral(" AND updated_at <= ?");
        made.updateColumns << (isNamed(QStringLiteral("updated_at")) ? int(columns.indexOf(QStringLiteral("updated_at"))) : -1);
        made.stored = std::make_unique<SqliteStatement>(
            db, QStringLiteral("SELECT 1 FROM %1 WHERE %2").arg(name, where.join(QLatin1String(" AND "))));
        made.storedColumns = keyColumns;
    }
    made.update = std::make_unique<SqliteStatement>(db, update);

    if (!merges)
        return;
    QStringList quotedKeys;
    for (const QString& column : keys)
        quotedKeys << identifier(column);
    QString merge = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3) ON CONFLICT(%4) ")
                        .arg(name, some.join(QLatin1Char(',')), placeholders, quotedKeys.join(QLatin1Char(',')));
    made.mergeColumns = made.insertColumns;
    if (assigned.isEmpty()) {
        merge += QLatin1String("DO NOTHING");
    } else {
        QStringList taken;
        for (const int column : assigned)
            taken << identifier(columns.at(column)) + QLatin1String(" = excluded.") + identifier(columns.at(column));
        merge += QLatin1String("DO UPDATE SET ") + taken.join(QLatin1String(", "));
        if (newerWins) {
            // As the update: the stored row's time against the row's own.
            merge += QStringLiteral(" WHERE %1.updated_at <= ?").arg(name);
            made.mergeColumns << made.updateColumns.last();
        }
    }
    try {
        made.merge = std::make_unique<SqliteStatement>(db, merge);
    } catch (const DBException&) {
        // A key the store cannot name as a conflict's target (a partial
        // index): the steps above do the work.
    }
}

void TablesUpdater::RowWriter::State::reportUnknown(const QString& key)
{
    if (reportedUnknown.contains(key))
        return;
    reportedUnknown.insert(key);
    logLine(1, vl::logText(tag, " op=updateTable status=warning table=", table,
                           " msg=\"unknown column dropped\" column=", key));
}

int TablesUpdater::RowWriter::State::columnOfKey(const JsonScanner& scanner, JsonScanner::Span key, int position)
{
    const QByteArrayView quoted = scanner.textOf(key);
    const QByteArrayView bytes = quoted.sliced(1, quoted.size() - 2);
    if (position < lastKeys.size() && lastKeys.at(position).size() == bytes.size()
        && std::memcmp(lastKeys.at(position).constData(), bytes.data(), size_t(bytes.size())) == 0)
        return lastColumns.at(position);
    int column = -1;
    if (!std::memchr(bytes.data(), '\\', size_t(bytes.size()))) {
        column = columnAtUtf8.value(QByteArray::fromRawData(bytes.data(), bytes.size()), -1);
    } else {
        QString decoded;
        JsonScanner::decodeString(quoted, &decoded);
        column = columnAt.value(decoded, -1);
    }
    if (column < 0 && !unknownKeys.contains(bytes.toByteArray())) {
        unknownKeys.insert(bytes.toByteArray());
        QString decoded;
        JsonScanner::decodeString(quoted, &decoded);
        reportUnknown(decoded);
    }
    if (position >= lastKeys.size()) {
        lastKeys.resize(position + 1);
        lastColumns.resize(position + 1);
    }
    lastKeys[position] = bytes.toByteArray();
    lastColumns[position] = column;
    return column;
}

TablesUpdater::RowWriter::RowWriter(const QSqlDatabase& db, const QString& table, const char* tag)
{
    const QStringList columns = tableColumns(db, table);
    if (columns.isEmpty())
        return;
    const bool newerWins = isNewerWinsTable(table);
    if (newerWins && !columns.contains(QLatin1String("uuid")))
        throw DBException(QSqlError(QString(), QStringLiteral("table %1 has no uuid column").arg(table),
                                    QSqlError::StatementError));
    auto state = std::make_unique<State>();
    state->db = db;
    state->table = table;
    state->tag = tag;
    state->newerWins = newerWins;
    state->columns = columns;
    const QList<QStringList> indexes = uniqueIndexes(db, table);
    state->key = uniqueKey(indexes);
    state->merges = mergesOnKey(db, table, indexes, newerWins ? QStringList{QStringLiteral("uuid")} : state->key);
    // Bound straight on the connection: a received table is long, and binding
    // through QSqlQuery would cost more than SQLite's work on the rows.
    state->statement = std::make_unique<SqliteStatement>(db, insertStatement(table, columns, newerWins));
    state->width = int(columns.size());
    state->columnAt.reserve(state->width);
    for (int i = 0; i < state->width; ++i) {
        state->columnAt.insert(columns.at(i), i);
        state->columnAtUtf8.insert(columns.at(i).toUtf8(), i);
    }
    state->values.resize(state->width);
    state->named.resize(state->width);
    state->spans.resize(state->width);
    state->buffers.resize(state->width);
    m_state = state.release();
    m_result.tableFound = true;
}

TablesUpdater::RowWriter::~RowWriter()
{
    delete m_state;
}

void TablesUpdater::RowWriter::write(const QJsonArray& rows)
{
    if (!m_state)
        return;
    State& s = *m_state;
    for (const QJsonValue& element : rows) {
        const QJsonObject row = element.toObject();
        // One pass over the row's keys; a column the row lacks stays
        // undefined: a stored row keeps its value there.
        s.values.fill(QJsonValue(QJsonValue::Undefined));
        for (auto it = row.constBegin(); it != row.constEnd(); ++it) {
            const QString key = it.key();
            const auto column = s.columnAt.constFind(key);
            if (column != s.columnAt.constEnd())
                s.values[column.value()] = it.value();
            else
                s.reportUnknown(key);
        }
        for (int i = 0; i < s.width; ++i)
            s.named[i] = s.values.at(i).isUndefined() ? '0' : '1';
        writeRow(
            s.named,
            [&s](SqliteStatement& statement, int placeholder, int column) {
                statement.bind(placeholder, column < 0 ? QVariant() : bindValueOf(s.values.at(column)));
            },
            [&row] { return rowKey(row); });
    }
}

void TablesUpdater::RowWriter::write(const JsonScanner& scanner, JsonScanner::Span row)
{
    if (!m_state)
        return;
    State& s = *m_state;
    // The last value of each column, as in a parsed object; an empty span
    // for a column the row lacks (a stored row keeps its value there).
    s.spans.fill(JsonScanner::Span());
    JsonScanner::MemberReader members(scanner, row);
    JsonScanner::Span key;
    JsonScanner::Span value;
    for (int position = 0; members.next(&key, &value); ++position) {
        const int column = s.columnOfKey(scanner, key, position);
        if (column >= 0)
            s.spans[column] = value;
    }
    for (int i = 0; i < s.width; ++i)
        s.named[i] = scanner.textOf(s.spans.at(i)).isEmpty() ? '0' : '1';
    const Binder bind = [&s, &scanner](SqliteStatement& statement, int at, int column) {
        const QByteArrayView text = column < 0 ? QByteArrayView() : scanner.textOf(s.spans.at(column));
        switch (text.isEmpty() ? 'n' : text.front()) {
        case '"': {
            QByteArrayView utf8;
            if (JsonScanner::utf8Of(text, &s.buffers[column], &utf8)) {
                statement.bindUtf8InPlace(at, utf8);
            } else {
                QString decoded;
                JsonScanner::decodeString(text, &decoded);
                statement.bind(at, decoded);
            }
            break;
        }
        case 't':
            statement.bindInt64(at, 1);
            break;
        case 'f':
            statement.bindInt64(at, 0);
            break;
        case 'n':
            statement.bindNull(at);
            break;
        case '{':
        case '[':
            statement.bind(at, QString::fromUtf8(QJsonDocument::fromJson(text.toByteArray()).toJson(QJsonDocument::Compact)));
            break;
        default: {
            qint64 integer = 0;
            double real = 0;
            bool isInteger = false;
            JsonScanner::numberOf(text, &integer, &real, &isInteger);
            if (isInteger)
                statement.bindInt64(at, integer);
            else
                statement.bindDouble(at, real);
        }
        }
    };
    writeRow(s.named, bind,
             [&] { return rowKey(QJsonDocument::fromJson(scanner.textOf(row).toByteArray()).object()); });
}

void TablesUpdater::RowWriter::writeRow(const QByteArray& named, const Binder& bind,
                                        const std::function<QString()>& keyOfRow)
{
    State& s = *m_state;
    if (!named.contains('0')) {
        for (int i = 0; i < s.width; ++i)
            bind(*s.statement, i, i);
        if (run(*s.statement, keyOfRow))
            ++m_result.written;
        return;
    }
    // A row naming some columns changes only those of the stored row.
    State::Partial& partial = s.partialFor(named);
    if (partial.merge) {
        for (int i = 0; i < partial.mergeColumns.size(); ++i)
            bind(*partial.merge, i, partial.mergeColumns.at(i));
        if (partial.merge->exec()) {
            ++m_result.written;
            return;
        }
        if (!DBException::isRowRefusal(partial.merge->lastError()))
            throw DBException(partial.merge->lastError());
    }
    if (partial.update) {
        for (int i = 0; i < partial.updateColumns.size(); ++i)
            bind(*partial.update, i, partial.updateColumns.at(i));
        if (!run(*partial.update, keyOfRow))
            return;
        if (partial.update->changes() > 0) {
            ++m_result.written;
            return;
        }
    }
    if (partial.stored) {
        for (int i = 0; i < partial.storedColumns.size(); ++i)
            bind(*partial.stored, i, partial.storedColumns.at(i));
        const bool newer = partial.stored->next();
        partial.stored->reset();
        if (newer) {
            ++m_result.written; // the stored row is newer: kept
            return;
        }
    }
    for (int i = 0; i < partial.insertColumns.size(); ++i)
        bind(*partial.insert, i, partial.insertColumns.at(i));
    if (run(*partial.insert, keyOfRow))
        ++m_result.written;
}

bool TablesUpdater::RowWriter::run(SqliteStatement& statement, const std::function<QString()>& keyOfRow)
{
    State& s = *m_state;
    if (statement.exec())
        return true;
    const QSqlError error = statement.lastError();
    if (!DBException::isRowRefusal(error))
        throw DBException(error);
    ++m_result.skipped;
    if (m_result.skipped <= MaxRowLines) {
        const DBException refused(error);
        logLine(2, vl::logText(s.tag, " op=updateTable status=error table=", s.table, " row=", keyOfRow(),
                               " msg=", refused.message(), " desc=", refused.description()));
    }
    return false;
}

TablesUpdater::WriteResult TablesUpdater::RowWriter::finish()
{
    if (m_state && m_result.skipped > MaxRowLines)
        logLine(2, vl::logText(m_state->tag, " op=updateTable status=error table=", m_state->table,
                               " skipped=", m_result.skipped, " msg=\"rows refused by the store were skipped\""));
    return m_result;
}

TablesUpdater::WriteResult TablesUpdater::writeRows(const QSqlDatabase& db, const QString& table,
                                                    const QJsonArray& rows, const char* tag)
{
    if (rows.isEmpty())
        return WriteResult();
    RowWriter writer(db, table, tag);
    writer.write(rows);
    return writer.finish();
}

void TablesUpdater::updateTable(const QString& table, const QJsonArray& rows)
{
    if (rows.isEmpty())
        return;
    if (!peerWritable(table)) {
        logLine(2, vl::logText("[SYNCDB] op=updateTable status=error table=", table,
                               " msg=\"a peer may not write this table\""));
        return;
    }
    try {
        const QSqlDatabase db = DbConnectionManager::instance()->database();
        if (tableColumns(db, table).isEmpty()) {
            logLine(2, vl::logText("[SYNCDB] op=updateTable status=error table=", table,
                                   " msg=\"no such local table\""));
            return;
        }
        WriteTransaction transaction(db);
        writeRows(db, table, rows, "[SYNCDB]");
        transaction.commit();
    } catch (const AppException& error) {
        logLine(3, vl::logText("[SYNCDB] op=updateTable status=error msg=", error.message(), " desc=",
                               error.description()));
        throw AppException();
    }
}
