#pragma once

#include "services/logs/ilogservice.h"

#include <QTimer>

#include <atomic>

class AppEnv;
class VLAPI;

// The log service of the terminal: captures every log line (ILogService),
// keeps the store open and, while the terminal is online, uploads the unsent
// lines to the cloud ("/v1/logs") in batches of up to 100, one batch per tick
// of the push timer ("log-config" period_push_ms). The section also decides
// the lowest level stored at all (push_lvl), and with enabled false nothing
// more is stored or sent.
//
// Upload failures are logged at warning level and keep the lines for a later
// tick; every fifth failure in a row is also reported to the user (push). One
// upload is under way at a time: a tick that finds one still running sends
// nothing, so no batch goes to the cloud twice.
class LogService : public ILogService
{
    Q_OBJECT
public:
    // The period used when "log-config" gives none (0 or less).
    static constexpr int DefaultPushPeriodMs = 30000;
    static constexpr int BatchLines = 100;

    LogService(VLAPI* api, AppEnv* env, QObject* parent = nullptr);
    ~LogService() override;

    bool isPushTimerActive() const { return m_pushTimer.isActive(); }
    int pushInterval() const { return m_pushTimer.interval(); }
    // Failed uploads in a row.
    int failedPushCount() const { return m_failedPushCount.load(); }

public slots:
    // Starts the store; online: pushes at once and (re)starts the push timer;
    // offline: stops it. Runs again whenever the online flag changes.
    void run() override;
    // Stops the push timer; the store stays open.
    void stop() override;
    // One tick: sets the store threshold from "log-config" and starts one
    // upload (nothing in support mode).
    void pushLogs();
    // Drops the store's tables (remove-database flow).
    void clearLogs();

private:
    void upload();
    void uploadFailed(const QString& message, const QString& description);

    VLAPI* m_api;
    QTimer m_pushTimer;
    std::atomic<int> m_failedPushCount{0};
    bool m_uploading = false;
};
