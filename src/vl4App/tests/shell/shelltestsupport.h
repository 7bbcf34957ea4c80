#pragma once

#include "appcore/appenv.h"
#include "services/db/dbservice.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEvent>
#include <QTemporaryDir>
#include <QThread>
#include <QVariantList>

#include <memory>
#include <ostream>

class ViewModelBase;

// Runs the GUI thread's events (deferred deletes included) until `done()`
// holds or the time is up.
template <class Pred>
bool waitUntil(Pred done, int timeoutMs = 30000)
{
    QDeadlineTimer deadline(timeoutMs);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QThread::msleep(1);
    }
    return true;
}

// Waits until the model has no reload running or waiting.
bool settle(const ViewModelBase& model, int timeoutMs = 30000);

// A local store with the real schema in a temporary folder (the default
// connection and the template of the pool threads' connections).
class ShellStore
{
public:
    static constexpr const char* ShiftUuid = "sh'1"; // a quote, to prove the binding

    ShellStore();
    ~ShellStore();

    QString dir() const { return m_dir.path(); }
    void exec(const QString& sql, const QVariantList& values = {}) const;

    // The kitchen fixture: three departments, five menu entries, orders of
    // the open shift in every state that the lists tell apart, recipes and
    // recipe changes.
    void fillKitchen() const;

    // Opens the general shift of the fixture in the environment.
    static void openShift(AppEnv& env);
    static void setTerminal(AppEnv& env, bool grouped, bool showUnpaid, const QList<int>& departments = {});

private:
    QTemporaryDir m_dir;
    std::unique_ptr<DBService> m_service;
};

// Readable texts in test failure messages.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}
inline void PrintTo(const QStringList& list, std::ostream* out)
{
    *out << '[' << list.join(QStringLiteral(", ")).toStdString() << ']';
}
QT_END_NAMESPACE
