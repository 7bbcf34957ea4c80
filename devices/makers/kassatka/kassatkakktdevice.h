#pragma once

#include "devices/kkt/idevice.h"
#include "devices/makers/kassatka/kassatkakktdevicemembers.h"
#include "devices/makers/kassatka/kassatkakktdriver.h"

#include <QStringList>

namespace Kassatka {

// A Kassatka register (family 1, type "kassatka"), reached over its REST
// interface. Settings: "address" (http:// or https://), and over HTTPS
// "certificate", "private_key" (the client's PEM files), "user_id",
// "name_device" and optionally "ca_certificate" (the authority that issued
// the register's certificate); "password" (access, default 1) and
// "admin_password" (administrator, default 30), "timeout_ms" (30000).
//
// One request per task, sent on a pool thread; the answer (the register's
// JSON reply, its "Error" code and text) goes to the task unchanged. The
// reply to a document (a journaled task: receipt, shift, cash, report, print)
// that was lost or spoiled after the register may have acted is asked for
// again with the same "RequestId" (at most three sends in all), which the
// register answers without making the document twice. The
// status poll reads "LongDeviceStatus", "GetFDOExchangeStatus" and
// "GetTableData" into the device's information.
class KktDevice : public Kkt::IDevice
{
    Q_OBJECT
public:
    explicit KktDevice(const QJsonObject& settings, QObject* parent = nullptr);

    QSharedPointer<Kkt::ITask> statusTask() override;
    QFuture<QJsonObject> ofdDiagnostics() override;
    QFuture<bool> kktConnect() override;
    QFuture<bool> kktDisconnect() override;
    void taskExecute(const QSharedPointer<Kkt::ITask>& task) override;
    QList<QSharedPointer<Kkt::ITask>> serviceTasks() override;

    // The register is reached over plain HTTP: nothing it carries is encrypted.
    bool isUnencrypted() const { return !m_driver.isHttps(); }
    const KassatkaKkt_driver& driver() const { return m_driver; }

    // The exchange status object of a "GetFDOExchangeStatus" answer.
    static QJsonObject ofdStatus(const QJsonDocument& answer);

private:
    // One task's request on its way: the step it is announced as, the
    // "RequestId" every send of it carries and how often it may be sent.
    struct Exchange
    {
        QSharedPointer<Kkt::ITask> task;
        QString step;
        RestRequest request;
        QString requestId;
        int sends = 1;
    };

    void send(const Exchange& exchange, int attempt);
    // Sends the request again, or, after its last send, answers the task
    // with the last (spoiled) answer.
    void resendOrGiveUp(const Exchange& exchange, int attempt, const QJsonDocument& answer, int errorCode,
                        const QString& error);
    void onDeviceStatus(const QJsonDocument& answer);
    void onExchangeStatus(const QJsonDocument& answer);
    void onTableData(const QJsonDocument& answer);
    void report(const QSharedPointer<Kkt::ITask>& task, const QString& step, const QJsonDocument& answer,
                int errorCode, const QString& error);

    KassatkaKkt_driver m_driver;
    KktDeviceMembers m_members;
    QSharedPointer<Kkt::ITask> m_longDeviceStatusTask;
    QSharedPointer<Kkt::ITask> m_fdoExchangeStatusTask;
    QSharedPointer<Kkt::ITask> m_tableDataTask;
    QStringList m_taxationNames;
};

} // namespace Kassatka
