#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>
#include <QVariantList>

#include <functional>

// The worked cases of the flows a waiter device asks the master terminal for:
// one table that runs in this process through the remote dispatch and, through
// the local link, against a terminal process. Each case names the flow, the
// device's user, the arguments, the answer the device must get, and what the
// master's store must then hold. The cases run in table order on one store
// seeded with `venue()`; a case may rely on the cases before it.
namespace waitercases {

// One SQL statement with its bound values.
struct Statement
{
    QString sql;
    QVariantList values;
};

// A query on the master's store and the first column of its first row, as
// text ("" for NULL or no row).
struct Check
{
    QString sql;
    QString expected;
};

// What the two runs differ in: the open general shift of the master.
struct Context
{
    QString shiftUuid;
    qint64 shiftOpenedAt = 0;
    // The present time (Unix seconds) when the table is built.
    qint64 now = 0;
};

struct Case
{
    QString name;
    QString flow;
    // The user the asking device signed in; 0: the device names none.
    int userId = 0;
    QJsonObject args;
    // Arguments read from the master's store before the request is sent
    // (argument -> query): records that earlier cases made with new uuids.
    QMap<QString, QString> argsFromStore;
    // The answer: empty for success, else {message, description}.
    QStringList answer;
    QList<Check> checks;
};

// The users of the table.
constexpr int Waiter = 30;     // every right
constexpr int NoMenuRight = 31; // no right to edit the menu or write-offs
constexpr int Inactive = 32;    // deactivated

// Rows of a seed with their column defaults (`extra` overrides them); the
// waiter-flow fixtures seed their users, menu and discounts through them too.
Statement row(const QString& table, const QVariantMap& values);
Statement userRow(int id, const QString& access, const QVariantMap& extra = {});
Statement menuRow(int id, int price, const QVariantMap& extra = {});
Statement discountRow(int id, const QVariantMap& extra);

// The seed of the master's store: users, menu, discounts, kegs, orders, ...
QList<Statement> venue(const Context& context);
QList<Case> cases(const Context& context);

// The seed as the terminal process reads it (--seed-file).
QJsonArray toJson(const QList<Statement>& statements);

// The arguments of a case with the store-read ones filled in by `scalar`.
QJsonObject argumentsOf(const Case& testCase, const std::function<QString(const QString&)>& scalar);

} // namespace waitercases
