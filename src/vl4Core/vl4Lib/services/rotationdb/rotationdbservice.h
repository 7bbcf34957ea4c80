#pragma once

#include "appcore/iservice.h"

#include <QDateTime>
#include <QFuture>
#include <QList>
#include <QMutex>
#include <QTimer>

#include <functional>

class AppEnv;

// Keeps the terminal's two stores bounded. Each run removes, step after step
// on the global thread pool, old and orphaned rows of the local store (the 29
// removal operations of RotationRepo and of the list models, parents before
// their orphans and referencing rows before what they reference, with the
// terminal section's rotationDays as the age), then the log-store lines
// stamped before the previous UTC calendar day. run() starts a run at once
// and then one every hour.
//
// A step's own database error is logged by that step and the run goes on;
// the last three steps (kegs, taps, keg actions) end the run instead: the
// failure is logged ("[ROTATIONDB] op=update status=error ...") and reported
// through error(). Register tasks that have not run and receipts whose
// changes have not reached the cloud are never removed.
class RotationDBService : public IService
{
    Q_OBJECT
public:
    static constexpr int DefaultIntervalMs = 3600000;
    // The UTC date and time; replaceable for tests.
    using Clock = std::function<QDateTime()>;

    explicit RotationDBService(AppEnv* env, QObject* parent = nullptr);
    ~RotationDBService() override;

    void setInterval(int milliseconds) { m_timer.setInterval(milliseconds); }
    int interval() const { return m_timer.interval(); }
    bool isTimerActive() const { return m_timer.isActive(); }
    void setClock(Clock clock) { m_clock = std::move(clock); }
    // The most recent run (finished when none is under way).
    QFuture<void> lastRun() const;
    // The log-store lines stamped before this Unix time are removed by a run
    // made now.
    qint64 logCutoff() const;

public slots:
    // Starts one run; returns at once.
    void update();
    void run() override;
    void stop() override;

private:
    QFuture<void> removeEntity();
    QFuture<void> removeLogs();

    AppEnv* env;
    const int logRetentionDays = 1;
    QTimer m_timer;
    Clock m_clock;
    mutable QMutex m_runsMutex;
    QList<QFuture<void>> m_runs;
};
