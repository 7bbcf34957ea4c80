#pragma once

#include "cloudstandin.h"
#include "eventwait.h"

#include <QCoreApplication>
#include <QFuture>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>

class DBService;
class TempStore;

namespace cloudsynctest {

// The terminal of the demo venue that is registered and active.
inline const QString TerminalUuid = QStringLiteral("7e5a0c1d-0000-4000-8000-00000000c001");

// Turns the GUI thread's event loop until the condition holds or the time is up.
template <class Condition>
bool waitFor(Condition condition, int ms = 30000)
{
    return testwait::waitUntil(condition, ms);
}

// Waits (event loop running) for a future; true when it finished in time.
template <class T>
bool waitForFuture(const QFuture<T>& future, int ms = 30000)
{
    return waitFor([&] { return future.isFinished(); }, ms);
}

// Installs the whole current schema on the store.
void installSchema(const TempStore& store);

using Standin = CloudStandin;

} // namespace cloudsynctest
