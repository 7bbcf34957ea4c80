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

// A field name of a credential.
bool isCredentialField(const QString& name)
{
    static const QStringList parts{QStringLiteral("password"), QStringLiteral("passwd"), QStringLiteral("token"),
                                   QStringLiteral("secret"), QStringLiteral("login"), QStringLiteral("pin")};
    const QString lower = name.toLower();
    for (const QString& part : parts) {
        if (lower == part || lower.startsWith(part + QLatin1Char('_')) || lower.endsWith(QLatin1Char('_') + part))
            return true;
    }
    return lower == QLatin1String("key") || lower.endsWith(QLatin1String("_key"))
        || lower.endsWith(QLatin1String("password")) || lower.endsWith(QLatin1String("token"));
}

bool holdsCredential(const QJsonValue& value)
{
    if (value.isObject()) {
        const QJsonObject object = value.toObject();
        for (auto it = object.constBegin(); it != object.constEnd(); ++it) {
            if (isCredentialField(it.key()) || holdsCredential(it.value()))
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

} // namespace

bool InitDbSnapshot::isSecretConfig(const QString& key, const QString& value)
{
    if (secretSections().contains(key))
        return true;
    const QJsonDocument document = QJsonDocument::fromJson(value.toUtf8());
    if (document.isObject())
        return holdsCredential(document.object());
    if (document.isArray())
        return holdsCredential(document.array());
    return false;
}

QStringList InitDbSnapshot::servedTables(const QJsonArray& requested, QStringList* refused)
{
    static const QMap<QString, QString> known = TablesUpdater().tables();
    QStringList served;
    for (const QJsonValue& element : requested) {
        const QString name = element.isString() ? element.toString() : QString();
        if (!name.isEmpty() && known.contains(name)) {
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
        const QString local = known.value(table);
        if (local.isEmpty())
            continue;
        QSqlQuery query(db);
        query.setForwardOnly(true);
        // The name comes from the snapshot list, never from the request text.
        if (!query.exec(QStringLiteral("SELECT * FROM `%1`").arg(local)))
            throw DBException(query.lastError());
        const bool config = local == QLatin1String("config");
        const bool users = local == QLatin1String("user_general");
        QJsonArray rows;
        while (query.next()) {
            const QSqlRecord record = query.record();
            QJsonObject row;
            for (int c = 0; c < record.count(); ++c) {
                const QVariant value = record.value(c);
                row.insert(record.fieldName(c), value.isNull() ? QJsonValue(QJsonValue::Null)
                                                               : QJsonValue::fromVariant(value));
            }
            if (config && isSecretConfig(row.value(QLatin1String("key")).toString(),
                                         row.value(QLatin1String("value")).toString()))
                continue;
            if (users && row.contains(QLatin1String("pin")))
                row.insert(QStringLiteral("pin"), QString());
            rows.append(row);
        }
        result.insert(table, rows);
    }
    return result;
}
