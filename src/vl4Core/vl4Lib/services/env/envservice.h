#pragma once

#include "appcore/iservice.h"
#include "utils/loadorder.h"

#include <QHash>
#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <optional>

class AppEnv;

// Fills the shared environment from the `config` table and, on its first
// successful run, from the command-line switches; reloads the open general
// shift and the selected order on request; applies the service-menu settings.
//
// run() never blocks the GUI thread on a future: it reads the `config` table
// with one short statement on the calling thread's own connection (on the GUI
// thread, the application's default connection), so the environment is filled
// when run() returns. The recount of the sync outbox that precedes it is
// started and not waited for.
class ENVService : public IService
{
    Q_OBJECT
public:
    // Shows a modal failure message (title, text). The default is a critical
    // QMessageBox without a parent; tests install their own.
    using FailureBox = std::function<void(const QString& title, const QString& text)>;

    // The `config` row of the service menu's settings ("useHttps",
    // "ignoreSslError", "lvlPushLog"), read after every other row.
    static const char* const ServiceMenuKey;

    explicit ENVService(AppEnv* env, QObject* parent = nullptr);

    // The arguments walked for the switches (the first one, the program, is
    // never examined). Unset: QCoreApplication::arguments().
    void setArguments(const QStringList& arguments);
    // Where the device identifier comes from when no "--uuid" is given.
    // Unset: vendorDeviceId().
    void setVendorIdProvider(std::function<QString()> provider);
    // Replaces the failure box process-wide; an empty function restores the default.
    static void setFailureBox(FailureBox box);

    // True until the first run() that read the `config` table without failure.
    bool isFirstRun() const { return firstRun; }

public slots:
    void run() override;
    void stop() override;
    // Reloads the environment record of "shift" (the general shift) or
    // "order" (the selected order) from the store; other tables do nothing.
    void updateEnvEntities(const QString& table);
    // "ignoreSslError", "useHttps", "lvlPushLog", "isFullscreen",
    // "useVirtualKeyboard", "useMockMode"; only the keys present are applied.
    void applySecretMenuSettings(const QJsonObject& values);
    void resetLastUpdate();

private:
    void applyRow(const QString& key, const QVariant& value);
    void applySwitches();
    QStringList arguments() const;
    QString vendorId() const;
    static void showFailureBox(const QString& title, const QString& text);

    template <class Record, class Variable>
    void reloadRecord(Variable& variable, const QString& table);

    AppEnv* env;
    bool firstRun = true;
    std::optional<QStringList> m_arguments;
    std::function<QString()> m_vendorIdProvider;
    QHash<QString, LoadOrder> m_reloads; // by table, on the GUI thread
};
