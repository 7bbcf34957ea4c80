#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

// The answer to a peer's database snapshot request ("initDB"): whole tables of
// the snapshot list (TablesUpdater::tables) as arrays of row objects, one key
// per column, SQL NULL as JSON null. Secrets never leave the terminal, in any
// table (isCredentialName: a name with the word password, secret, token, key,
// login or pin):
// - rows of `config` whose section carries credentials (the MQTT login and
//   password, the remote-support token, any credential field) are left out;
// - a column named as a credential (users' PIN codes, `user_general.pin`) is
//   sent empty: a peer signs staff in against the cloud's copy of the users or
//   through the QR sign-in;
// - a text column holding JSON (the settings of a register, `kkt.data`, of a
//   payment terminal, `acquiring.data`, of a printer, ...) is sent without its
//   credential fields, at any depth.
class InitDbSnapshot
{
public:
    // Splits the requested names into the tables that are served (in request
    // order, each once) and the names that are not (not text, or not a table
    // of the snapshot list).
    static QStringList servedTables(const QJsonArray& requested, QStringList* refused);
    // Reads the tables on the connection. Throws DBException.
    static QJsonObject read(const QSqlDatabase& db, const QStringList& tables);
    // Whether a column or settings field of this name holds a credential.
    static bool isCredentialName(const QString& name);
    // Whether a `config` row holds credentials.
    static bool isSecretConfig(const QString& key, const QString& value);
};
