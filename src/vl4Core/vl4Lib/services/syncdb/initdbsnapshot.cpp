/*
 * Turns a peer's list of table names into JSON rows that carry no credentials. servedTables first
 * reduces the request to known names, then read selects the rows of those tables and converts them
 * column by column. A row of the local table `config` is either kept as it is or dropped whole,
 * while the columns of other tables go through servedValue one at a time. Both ways rest on
 * isCredentialName, so a word added there changes what is dropped, blanked and cut out of nested
 * JSON alike.
 */
#include "services/syncdb/initdbsnapshot.h"

#include "exceptions/dbexception.h"
#include "services/syncdb/shared/tablesupdater.h"

#include <QJsonDocument>
#include <QSet>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

namespace {

// Sections that carry credentials whatever their content.
const QStringList& secretSections()
{
    static const QStringList sections{QStringLiteral("mqtt-config"), QStringLiteral("remote-control-config")};
    return sections;
}

// The words of a name: split at "_", "-", "." and " ", and where a lower-case
// letter or a digit meets an upper-case one ("apiKey": api, key).
QStringList wordsOf(const QString& name)
{
    // A run of capitals is not split, since only a lower-case letter or digit before the capital
    // ends a word: "userID" gives user, id.
    QStringList words;
    QString word;
    for (qsizetype i = 0; i < name.size(); ++i) {
        const QChar c = name.at(i);
        if (c == QLatin1Char('_') || c == QLatin1Char('-') || c == QLatin1Char('.') || c == QLatin1Char(' ')) {
            // The check for an empty word keeps leading or doubled separators from adding empty
            // entries: "a__b" gives a, b.
            if (!word.isEmpty())
                words << std::exchange(word, QString());
            continue;
        }
        if (c.isUpper() && i > 0 && (name.at(i - 1).isLower() || name.at(i - 1).isDigit()) && !word.isEmpty())
            words << std::exchange(word, QString());
        word += c.toLower();
    }
    if (!word.isEmpty())
        words << word;
    return words;
}

bool holdsCredential(const QJsonValue& value)
{
    // The name alone decides, so a credential field counts even when its value is empty or null. A
    // bare text or number has no name and gives false.
    if (value.isObject()) {
        const QJsonObject object = value.toObject();
        for (auto it = object.constBegin(); it != object.constEnd(); ++it) {
            if (InitDbSnapshot::isCredentialName(it.key()) || holdsCredential(it.value()))
                return true;
        }
    } else if (value.isArray()) {
        for (const QJsonValue& element : value.toArray()) {
            if (holdsCredential(element))
                return true;
        }
    }
    return false;
}

// The value without its credential fields, at any depth.
QJsonValue withoutCredentials(const QJsonValue& value)
{
    // A credential field goes with everything below it; other fields are searched further down.
    // {"host":"a","auth":{"token":"x","port":1}} becomes {"host":"a","auth":{"port":1}}. Array
    // elements keep their number and order.
    if (value.isObject()) {
        QJsonObject object;
        const QJsonObject source = value.toObject();
        for (auto it = source.constBegin(); it != source.constEnd(); ++it) {
            if (!InitDbSnapshot::isCredentialName(it.key()))
                object.insert(it.key(), withoutCredentials(it.value()));
        }
        return object;
    }
    if (value.isArray()) {
        QJsonArray array;
        for (const QJsonValue& element : value.toArray())
            array.append(withoutCredentials(element));
        return array;
    }
    return value;
}

// A column value as served: a credential column is sent empty, a text that
// holds JSON with credential fields is sent without them.
QJsonValue servedValue(const QString& column, const QJsonValue& value)
{
    // Tested before the name, so a NULL credential column stays null and only one with a value
    // becomes empty text.
    if (value.isNull())
        return value;
    // Comes before the type test, so a numeric credential is replaced by empty text too.
    if (InitDbSnapshot::isCredentialName(column))
        return QString();
    if (!value.isString())
        return value;
    const QString text = value.toString();
    // Looking at the first character that is not blank spares a JSON parse for ordinary texts.
    const QStringView trimmed = QStringView(text).trimmed();
    if (!trimmed.startsWith(QLatin1Char('{')) && !trimmed.startsWith(QLatin1Char('[')))
        return value;
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8());
    // Only a text that holds a credential is written anew, because that drops the spacing and
    // reorders the keys; any other text goes out unchanged.
    if (document.isObject() && holdsCredential(document.object()))
        return QString::fromUtf8(
            QJsonDocument(withoutCredentials(document.object()).toObject()).toJson(QJsonDocument::Compact));
    if (document.isArray() && holdsCredential(document.array()))
        return QString::fromUtf8(
            QJsonDocument(withoutCredentials(document.array()).toArray()).toJson(QJsonDocument::Compact));
    return value;
}

} // namespace

bool InitDbSnapshot::isCredentialName(const QString& name)
{
    static const QStringList credentialWords{QStringLiteral("password"), QStringLiteral("passwd"),
                                             QStringLiteral("pwd"),      QStringLiteral("secret"),
                                             QStringLiteral("token"),    QStringLiteral("key"),
                                             QStringLiteral("login"),    QStringLiteral("pin")};
    const QString lower = name.toLower();
    // Short words such as "key" and "pin" must match a whole word, so "api_key" is a credential
    // name while "keyboard" and "monkey" are not. Only the longer words are also looked for at the
    // end of the name below.
    for (const QString& word : wordsOf(name)) {
        if (credentialWords.contains(word))
            return true;
    }
    // Words run together ("accesstoken", "adminpassword").
    return lower.endsWith(QLatin1String("password")) || lower.endsWith(QLatin1String("passwd"))
        || lower.endsWith(QLatin1String("token")) || lower.endsWith(QLatin1String("secret"));
}

bool InitDbSnapshot::isSecretConfig(const QString& key, const QString& value)
{
    // These sections are decided by name, before the value is parsed at all.
    if (secretSections().contains(key))
        return true;
    // A plain value such as "on" parses to neither an object nor an array and ends as not secret.
    const QJsonDocument document = QJsonDocument::fromJson(value.toUtf8());
    if (document.isObject())
        return holdsCredential(document.object());
    if (document.isArray())
        return holdsCredential(document.array());
    return false;
}

QStringList InitDbSnapshot::servedTables(const QJsonArray& requested, QStringList* refused)
{
    // Built once, on the first call, and kept for the life of the process. The keys are the names
    // a peer asks by, the values the local table names.
    static const QMap<QString, QString> known = TablesUpdater().tables();
    QStringList served;
    for (const QJsonValue& element : requested) {
        const QString name = element.isString() ? element.toString() : QString();
        if (!name.isEmpty() && known.contains(name)) {
            // A repeated known name is skipped without being reported as refused. With only "a"
            // known, ["a","a","x",5] serves a and refuses x and [5]; the number is wrapped in an
            // array because a JSON document needs one around it.
            if (!served.contains(name))
                served << name;
        } else if (refused) {
            *refused << (element.isString() ? name : QJsonDocument(QJsonArray{element}).toJson(QJsonDocument::Compact));
        }
    }
    return served;
}

QJsonObject InitDbSnapshot::read(const QSqlDatabase& db, const QStringList& tables)
{
    static const QMap<QString, QString> known = TablesUpdater().tables();
    QJsonObject result;
    for (const QString& table : tables) {
        // A name outside the list gets no key in the result, whereas a known table without rows
        // gets an empty array.
        const QString local = known.value(table);
        if (local.isEmpty())
            continue;
        QSqlQuery query(db);
        // Rows are read once from first to last, so the driver need not cache them.
        query.setForwardOnly(true);
        // The name comes from the snapshot list, never from the request text.
        if (!query.exec(QStringLiteral("SELECT * FROM `%1`").arg(local)))
            throw DBException(query.lastError());
        // Decided by the local name, while the result is keyed by the name the peer used; the two
        // may differ.
        const bool config = local == QLatin1String("config");
        QJsonArray rows;
        while (query.next()) {
            const QSqlRecord record = query.record();
            QJsonObject row;
            for (int c = 0; c < record.count(); ++c) {
                const QVariant value = record.value(c);
                // NULL is tested first because a null variant still has a type and could convert
                // to an empty text instead of JSON null.
                row.insert(record.fieldName(c), value.isNull() ? QJsonValue(QJsonValue::Null)
                                                               : QJsonValue::fromVariant(value));
            }
            if (config) {
                // A settings row with a credential is left out whole.
                if (isSecretConfig(row.value(QLatin1String("key")).toString(),
                                   row.value(QLatin1String("value")).toString()))
                    continue;
            } else {
                for (auto it = row.begin(); it != row.end(); ++it)
                    it.value() = servedValue(it.key(), it.value());
            }
            rows.append(row);
        }
        result.insert(table, rows);
    }
    return result;
}
