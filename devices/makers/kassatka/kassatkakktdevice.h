#pragma once

#include "devices/kkt/idevice.h"
#include "devices/kkt/lastdocument.h"
#include "devices/makers/kassatka/kassatkakktdevicemembers.h"
#include "devices/makers/kassatka/kassatkakktdriver.h"

#include <QStringList>

#include <functional>

namespace Kassatka {

// A Kassatka register (family 1, type "kassatka"), reached over its REST
// interface. Settings: "address" (http:// or https://), and over HTTPS
// "certificate", "private_key" (the client's PEM files), "user_id",
// "name_device" and optionally "ca_certificate" (the authority that issued
// the register's certificate); "password" (access, default 1) and
// "admin_password" (administrator, default 30), "timeout_ms" (30000).
//
// One request per task, sent on a pool thread, each under a "RequestId" of
// its own; the answer (the register's JSON reply, its "Error" code and text)
// goes to the task unchanged. A request is never sent again by the device: a
// request that makes a fiscal document (a receipt, a shift's opening or
// closing) whose reply was lost, cut, spoiled, not the register's or a server
// error, or that got none in time, is answered with OutcomeUnknownCode (the
// register may have made the document); one for which no connection was made,
// or of which nothing was written, with AnswerCode::NotSent (the register
// never got it). Cash in and cash out have no request
// of this register: they are answered as unsupported, without one. The last
// document (LastDocumentTask) is read from "LongDeviceStatus" and
// "GetFDOExchangeStatus". The status poll reads "LongDeviceStatus",
// "GetFDOExchangeStatus" and "GetTableData" into the device's information.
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
    // Every request is an HTTP request of its own, with no order between
    // them (answersInOrder() is false): a request given up on may still reach
    // the register (held in the network) and be read late by a register busy
    // printing. The service looks for it twice the request time-out before it
    // asks, so that one that comes that late shows as the document it made;
    // nothing bounds how late one may come.
    int lateRequestMs() const override { return 2 * m_driver.timeout(); }

    // The register is reached over plain HTTP: nothing it carries is encrypted.
    bool isUnencrypted() const { return !m_driver.isHttps(); }
    const KassatkaKkt_driver& driver() const { return m_driver; }

    // The exchange status object of a "GetFDOExchangeStatus" answer.
    static QJsonObject ofdStatus(const QJsonDocument& answer);

    // The register's last document told by the replies to "LongDeviceStatus"
    // (the fiscal storage's number) and "GetFDOExchangeStatus" (the last
    // document's number while the exchange queue holds documents: its first
    // and its length); the rest stays unknown: the register tells nothing of
    // its documents' contents, so that no unknown outcome is ever attached.
    static Kkt::LastDocument lastDocumentOf(const QJsonDocument& deviceStatus, const QJsonDocument& exchangeStatus);

protected:
    // Ends the requests in hand: a connection check or a task's request.
    void abortConnection() override;

private:
    using Answer = KassatkaKkt_driver::KassatkaAnswer;
    using Then = std::function<void(const Answer&)>;

    // One request; `then` gets its outcome exactly once, on the thread that
    // finished it: the register's reply, a network failure, or (with
    // replyLost) a request that ended without a reply after it may have
    // reached the register.
    void send(const RestRequest& request, Then then);
    void readLastDocument(const QSharedPointer<Kkt::ITask>& task);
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
