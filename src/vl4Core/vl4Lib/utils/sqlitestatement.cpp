/*
 * Runs prepared SQLite statements directly through the C API on the connection or statement that
 * Qt's driver already holds. A write binds its values and calls exec(), which steps once and
 * resets; a read binds, calls next() per row, takes the columns and ends with reset(). Both ways
 * of ending clear the bindings, so each run starts with every placeholder NULL. Errors are
 * captured by fail() into m_error, which is either thrown or left for lastError().
 */
#include "utils/sqlitestatement.h"

#include "exceptions/dbexception.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QDate>
#include <QDateTime>
#include <QSqlDriver>
#include <QSqlQuery>
#include <QSqlResult>
#include <QTime>
#include <QUuid>

#include <sqlite3.h>

namespace {

// Whether Qt's driver binds the value as NULL.
bool isNullValue(const QVariant& value)
{
    if (!value.isValid() || value.isNull())
        return true;
    // In Qt 6 QVariant::isNull() does not ask the contained object, so a variant holding a null
    // QString gets past the test above and has to be examined by type.
    switch (value.typeId()) {
    case QMetaType::QString:
        return static_cast<const QString*>(value.constData())->isNull();
    case QMetaType::QByteArray:
        return static_cast<const QByteArray*>(value.constData())->isNull();
    case QMetaType::QDateTime:
        return static_cast<const QDateTime*>(value.constData())->isNull();
    case QMetaType::QDate:
        return static_cast<const QDate*>(value.constData())->isNull();
    case QMetaType::QTime:
        return static_cast<const QTime*>(value.constData())->isNull();
    case QMetaType::QUuid:
        return static_cast<const QUuid*>(value.constData())->isNull();
    default:
        return false;
    }
}

int bindText(sqlite3_stmt* statement, int position, const QString& text)
{
    // Every text goes as the UTF-8 the store keeps, so that SQLite need not
    // convert it (its own conversion from UTF-16 goes a character at a time,
    // and takes the unit after a surrogate without its pair into that
    // surrogate: the character after it is lost). A text of ASCII alone (most
    // of what is bound: keys, statuses, numbers as texts) is copied as it is.
    if (QtPrivate::isAscii(QStringView(text))) {
        constexpr qsizetype ShortText = 256;
        if (text.size() > ShortText) {
            const QByteArray bytes = text.toLatin1();
            // SQLITE_TRANSIENT makes SQLite copy the bytes before the call returns, which the
            // local buffers in this function depend on.
            return sqlite3_bind_text(statement, position, bytes.constData(), int(bytes.size()), SQLITE_TRANSIENT);
        }
        // Short texts are narrowed on the stack to spare a heap allocation. The array's address is
        // never null, so an empty text is bound as an empty text and not as NULL.
        char bytes[ShortText];
        const ushort* units = text.utf16();
        for (qsizetype i = 0; i < text.size(); ++i)
            bytes[i] = char(units[i]);
        return sqlite3_bind_text(statement, position, bytes, int(text.size()), SQLITE_TRANSIENT);
    }
    // A surrogate without its pair becomes "?".
    const QByteArray bytes = text.toUtf8();
    return sqlite3_bind_text(statement, position, bytes.constData(), int(bytes.size()), SQLITE_TRANSIENT);
}

// The driver's texts of a failure while a statement runs, and of one that does not prepare.
QString fetchFailed()
{
    // The translation context is that of Qt's own driver, so its translations apply to these
    // messages too.
    return QCoreApplication::translate("QSQLiteResult", "Unable to fetch row");
}

QString prepareFailed()
{
    return QCoreApplication::translate("QSQLiteResult", "Unable to execute statement");
}

} // namespace

sqlite3* SqliteStatement::handleOf(const QSqlDatabase& db)
{
    const QVariant handle = db.isOpen() && db.driver() ? db.driver()->handle() : QVariant();
    // The variant holds the pointer itself, so constData() is the address of a sqlite3*. The type
    // name is compared first because other drivers put other handle types there, and the cast
    // would misread them.
    if (handle.isValid() && qstrcmp(handle.typeName(), "sqlite3*") == 0)
        return *static_cast<sqlite3* const*>(handle.constData());
    return nullptr;
}

sqlite3_stmt* SqliteStatement::handleOf(const QSqlQuery& query)
{
    const QVariant handle = query.result() ? query.result()->handle() : QVariant();
    if (handle.isValid() && qstrcmp(handle.typeName(), "sqlite3_stmt*") == 0)
        return *static_cast<sqlite3_stmt* const*>(handle.constData());
    return nullptr;
}

SqliteStatement::SqliteStatement(const QSqlDatabase& db, const QString& sql) : m_db(handleOf(db))
{
    if (!m_db)
        throw DBException(QSqlError(QString(), QStringLiteral("not an open SQLite connection"),
                                    QSqlError::ConnectionError));
    // The length is given in bytes, not characters: 10 UTF-16 units are passed as 20.
    const int result = sqlite3_prepare16_v2(m_db, sql.utf16(), int(sql.size() * sizeof(QChar)), &m_statement,
                                            nullptr);
    if (result != SQLITE_OK) {
        // The message is read before anything else touches the connection, since later SQLite
        // calls may replace it. Cleaning up by hand is needed because the destructor does not run
        // for a constructor that throws.
        fail(prepareFailed(), result, QSqlError::StatementError);
        sqlite3_finalize(m_statement);
        m_statement = nullptr;
        throw DBException(m_error);
    }
}

SqliteStatement::SqliteStatement(const QSqlQuery& prepared)
    : m_statement(handleOf(prepared)), m_owned(false)
{
    if (!m_statement)
        throw DBException(QSqlError(QString(), QStringLiteral("not a prepared SQLite statement"),
                                    QSqlError::StatementError));
    // fail() reads its message from the connection, so a borrowed statement needs that handle as
    // well.
    m_db = sqlite3_db_handle(m_statement);
}

SqliteStatement::~SqliteStatement()
{
    if (m_owned) {
        sqlite3_finalize(m_statement);
        return;
    }
    // A borrowed statement goes back without an open read and without this user's values, ready
    // for its next run.
    reset();
}

int SqliteStatement::parameterCount() const
{
    return sqlite3_bind_parameter_count(m_statement);
}

int SqliteStatement::changes() const
{
    // SQLite keeps this count per connection, not per statement, so it has to be read before
    // another statement on the same connection changes rows.
    return m_statement ? sqlite3_changes(sqlite3_db_handle(m_statement)) : 0;
}

void SqliteStatement::bind(int index, const QVariant& value)
{
    // Callers count placeholders from 0, SQLite from 1.
    const int position = index + 1;
    if (isNullValue(value)) {
        sqlite3_bind_null(m_statement, position);
        return;
    }
    switch (value.typeId()) {
    case QMetaType::QString:
        bindText(m_statement, position, *static_cast<const QString*>(value.constData()));
        break;
    case QMetaType::QByteArray: {
        const QByteArray& bytes = *static_cast<const QByteArray*>(value.constData());
        sqlite3_bind_blob(m_statement, position, bytes.constData(), int(bytes.size()), SQLITE_TRANSIENT);
        break;
    }
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        sqlite3_bind_int64(m_statement, position, value.toLongLong());
        break;
    case QMetaType::Double:
    case QMetaType::Float:
        sqlite3_bind_double(m_statement, position, value.toDouble());
        break;
    case QMetaType::QDateTime:
        bindText(m_statement, position, value.toDateTime().toString(Qt::ISODateWithMs));
        break;
    case QMetaType::QTime:
        bindText(m_statement, position, value.toTime().toString(u"hh:mm:ss.zzz"));
        break;
    case QMetaType::QDate:
        bindText(m_statement, position, value.toDate().toString(Qt::ISODate));
        break;
    default:
        bindText(m_statement, position, value.toString());
    }
}

void SqliteStatement::bindInt64(int index, qint64 value)
{
    sqlite3_bind_int64(m_statement, index + 1, value);
}

void SqliteStatement::bindDouble(int index, double value)
{
    sqlite3_bind_double(m_statement, index + 1, value);
}

void SqliteStatement::bindNull(int index)
{
    sqlite3_bind_null(m_statement, index + 1);
}

void SqliteStatement::bindUtf8InPlace(int index, QByteArrayView text)
{
    // An empty view may have no bytes at all; SQLite takes a null pointer as NULL.
    static const char empty = 0;
    // SQLITE_STATIC makes SQLite keep only the pointer. The reset() at the end of exec() clears
    // the binding, after which the caller may release the bytes.
    sqlite3_bind_text(m_statement, index + 1, text.isEmpty() ? &empty : text.data(), int(text.size()),
                      SQLITE_STATIC);
}

bool SqliteStatement::exec()
{
    const int result = sqlite3_step(m_statement);
    // A row counts as success too: a statement that returns rows is stepped once and its row
    // dropped.
    const bool ok = result == SQLITE_DONE || result == SQLITE_ROW;
    if (!ok)
        fail(fetchFailed(), result, QSqlError::ConnectionError);
    // Comes after fail(), so that the error is recorded first, and runs on failure as well, which
    // leaves the statement ready for new values.
    reset();
    if (ok && m_error.isValid())
        m_error = QSqlError(); // a new QSqlError costs an allocation: only after a failure
    return ok;
}

bool SqliteStatement::next()
{
    const int result = sqlite3_step(m_statement);
    if (result == SQLITE_ROW)
        return true;
    // The end of the rows does not reset the statement: the values stay bound until reset(), and
    // another next() would normally make SQLite start the query again.
    if (result == SQLITE_DONE)
        return false;
    // The error is stored before reset() and thrown after it, so the run is already closed when
    // the caller catches the exception.
    fail(fetchFailed(), result, QSqlError::ConnectionError);
    reset();
    throw DBException(m_error);
}

void SqliteStatement::reset()
{
    sqlite3_reset(m_statement);
    // sqlite3_reset() alone keeps the bound values; clearing them stops a value from one run
    // slipping into the next and drops pointers bound in place.
    sqlite3_clear_bindings(m_statement);
}

int SqliteStatement::columnCount() const
{
    return sqlite3_column_count(m_statement);
}

QString SqliteStatement::columnName(int column) const
{
    // SQLite keeps the names as UTF-8 taken from the statement's own text.
    QString name = QString::fromUtf8(sqlite3_column_name(m_statement, column));
    if (name.contains(u'"'))
        name.remove(u'"');
    return name;
}

QVariant SqliteStatement::value(int column) const
{
    if (column < 0 || column >= columnCount())
        return QVariant();
    // The storage class is asked before the value is read, because reading a column as another
    // type may convert it and make the reported class unreliable.
    switch (sqlite3_column_type(m_statement, column)) {
    case SQLITE_INTEGER:
        return QVariant(qlonglong(int64At(column)));
    case SQLITE_FLOAT:
        return QVariant(doubleAt(column));
    case SQLITE_BLOB:
        return QVariant(QByteArray(static_cast<const char*>(sqlite3_column_blob(m_statement, column)),
                                   sqlite3_column_bytes(m_statement, column)));
    case SQLITE_NULL:
        // A null variant that still has the type QString, unlike the invalid one returned for a
        // column out of range.
        return QVariant(QMetaType::fromType<QString>());
    default:
        return QVariant(textAt(column));
    }
}

const char* SqliteStatement::rawColumnName(int column) const
{
    return sqlite3_column_name(m_statement, column);
}

SqliteStatement::Type SqliteStatement::columnType(int column) const
{
    if (column < 0 || column >= columnCount())
        return Type::Null;
    switch (sqlite3_column_type(m_statement, column)) {
    case SQLITE_INTEGER:
        return Type::Integer;
    case SQLITE_FLOAT:
        return Type::Float;
    case SQLITE_BLOB:
        return Type::Blob;
    case SQLITE_NULL:
        return Type::Null;
    default:
        return Type::Text;
    }
}

qint64 SqliteStatement::int64At(int column) const
{
    // This and the two readers below do not check the range: the column must lie from 0 to
    // columnCount() - 1, as value() ensures before calling them.
    return sqlite3_column_int64(m_statement, column);
}

double SqliteStatement::doubleAt(int column) const
{
    return sqlite3_column_double(m_statement, column);
}

QString SqliteStatement::textAt(int column) const
{
    // A text of ASCII alone is read as the store keeps it; any other as the
    // UTF-16 that SQLite converts it to, as Qt's driver reads it.
    const auto* bytes = reinterpret_cast<const char*>(sqlite3_column_text(m_statement, column));
    // Asked after sqlite3_column_text(), which may convert the value, so that the size is that of
    // the UTF-8 form.
    const qsizetype size = sqlite3_column_bytes(m_statement, column);
    if (bytes && QtPrivate::isAscii(QLatin1StringView(bytes, size)))
        return QString::fromLatin1(bytes, size);
    // SQLite gives the size in bytes and QString wants UTF-16 units, so 14 bytes become 7. A NULL
    // column has no bytes above and ends here as a null QString.
    return QString(reinterpret_cast<const QChar*>(sqlite3_column_text16(m_statement, column)),
                   sqlite3_column_bytes16(m_statement, column) / qsizetype(sizeof(QChar)));
}

bool SqliteStatement::isNull(int column) const
{
    if (column < 0 || column >= columnCount())
        return true;
    return sqlite3_column_type(m_statement, column) == SQLITE_NULL;
}

void SqliteStatement::fail(const QString& driverText, int code, QSqlError::ErrorType type)
{
    // sqlite3_errmsg() describes the connection's most recent call, so this has to run directly
    // after the one that failed.
    m_error = QSqlError(driverText, QString::fromUtf8(sqlite3_errmsg(m_db)), type, QString::number(code));
}
