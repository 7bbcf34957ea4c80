#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

// The answer to a peer's database snapshot request ("initDB"): whole tables of
// the snapshot list (TablesUpdater::tables) as arrays of row objects, one key
// per column, SQL NULL as JSON null. Secrets never leave the terminal:
// - rows of `config` whose section carries credentials (the MQTT login and
//   password, the remote-support token, any password, token, secret or key
//   field) are left out;
// - users' PIN codes (`user_general.pin`) are sent empty: a peer signs staff
//   in against the cloud's copy of the users or through the QR sign-in.
class InitDbSnapshot
{
public:
    // Splits the requested names into the tables that are served (in request
    // order, each once) and the names that are not (not text, or not a table
    // of the snapshot list).
    static QStringList servedTables(const QJsonArray& requested, QStringList* refused);
    // Reads the tables on the connection. Throws DBException.
    static QJsonObject read(const QSqlDatabase& db, const QStringList& tables);
    // Whether a `config` row holds credentials.
    static bool isSecretConfig(const QString& key, const QString& value);
};
