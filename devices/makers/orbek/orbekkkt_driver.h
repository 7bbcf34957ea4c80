#pragma once

#include "devices/makers/orbek/abstractorbekkktdriver.h"

#include <QJsonObject>

#include <atomic>
#include <memory>

namespace Kkt {
class Rvk10Handle;
}

// The driver of one Orbek register over one handle of the first driver
// library, held from construction to destruction. The library's blocking
// calls run on a thread pool of the register links (never the program's
// own pool, where the store's reads run); their outcome is taken on this
// object's thread and only while it lives. A driver destroyed with a call in
// flight closes the handle at once (ending a wait on the register), and the
// handle goes when that call has returned.
class OrbekKkt_Driver : public AbstractOrbekKktDriver
{
    Q_OBJECT
public:
    explicit OrbekKkt_Driver(QObject* parent = nullptr);
    ~OrbekKkt_Driver() override;

    // Hands the settings to the library (refused while busy); false when the
    // library refused them.
    bool setSettings(const QJsonObject& settings);
    // The library's reason for the last refused settings (it names the
    // setting it could not read). Call it while the driver is idle.
    QString settingsError() const;

    void orbekConnect() override;
    void orbekDisconnect() override;
    QFuture<OrbekAnswer> execTask(const QString& task) override;
    bool isConnected() const override { return m_connected.load(); }
    // Closes the handle under the call in flight, which ends its wait on the
    // register: an open ends closed, a task with the library's error.
    void abortCall() override;

private:
    // Runs open or close on the pool; the connection state follows.
    void runConnection(bool open, const char* refusal);

    std::shared_ptr<Kkt::Rvk10Handle> m_handle;
    std::atomic<bool> m_connected{false};
    // Counts abortCall: an open that an abort came before or during (the
    // close may come before the library's open begins) ends closed.
    std::shared_ptr<std::atomic<int>> m_aborts = std::make_shared<std::atomic<int>>(0);
};
