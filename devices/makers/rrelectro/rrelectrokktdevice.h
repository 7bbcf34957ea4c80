#pragma once

#include "devices/kkt/idevice.h"
#include "devices/kkt/lastdocument.h"
#include "devices/makers/rrelectro/rrelectrodriver.h"
#include "devices/makers/rrelectro/rrelectrokktdevicemembers.h"

#include "devices/shared/surepromise.h"

#include <functional>
#include <memory>

namespace RRElectro {

// An RR-Electro register (device family 2), reached through the second driver
// library: the library is configured with the register's connection URI and
// opens and closes the connection around every request. Five service tasks
// fill the device's properties; every other task is one request, a
// marking-code check is a validation and a decline, an acceptance a
// validation and an acceptance per code. Each task is answered once; one
// that makes a fiscal document and fails in the library (its link, its
// reading of the register's answers) with OutcomeUnknownCode. The last document (LastDocumentTask) is read with
// "getFnStatus", "getFnInfo" and "getRegistrationInfo", and whether a
// document is open from the register's mode.
//
// A receipt the terminal opened and could not close or cancel (a kill of the
// terminal mid-receipt, a link that broke off and stayed down through the
// library's cancellation) stays open on the register and makes it refuse
// every later document. While a receipt of this terminal's may be open so
// (ownOpenDocument(): since start, from the device's making, as a run before
// may have been killed, until the service's question only tells; left open,
// after a document task whose outcome is unknown; both end once the
// register's mode has been read and anything open cancelled), an open
// document is cancelled
// before the register is asked for its last document and before the next
// document task: an open receipt is no fiscal document, and cancelling it
// makes none. Once the register's mode has been read, an open document is
// only told (it is another terminal's, or a person's, to close).
//
// Settings ("kkt" row data): "ComFile", "BaudRate", "IPAddress", "IPPort"
// (text), "OperatorPassword" (digits as text or a whole number; 30 when
// absent). A password that is neither keeps the register closed, the setting
// named, instead of sending another one.
class KktDevice : public Kkt::IDevice
{
    Q_OBJECT
public:
    static constexpr int DefaultOperatorPassword = 30;
    // The library's answer to a task that failed inside it ("system error").
    static constexpr int SystemErrorCode = 32775;

    explicit KktDevice(const QJsonObject& settings, QObject* parent = nullptr);

    QSharedPointer<Kkt::ITask> statusTask() override;
    QFuture<QJsonObject> ofdDiagnostics() override;
    QFuture<bool> kktConnect() override;
    QFuture<bool> kktDisconnect() override;
    void taskExecute(const QSharedPointer<Kkt::ITask>& task) override;
    QList<QSharedPointer<Kkt::ITask>> serviceTasks() override;
    // A serial line carries the requests one after another, and the register
    // answers them in that order; over TCP/IP every request is a connection
    // of its own (the library opens and closes one around it), with no order
    // between them.
    bool answersInOrder() const override { return m_driver.isSerial(); }

    const RRElectroDriver& driver() const { return m_driver; }
    // How long the library waits for the register's answers over TCP/IP
    // (30000 ms; tests shorten it).
    void setAnswerTimeout(int ms) { m_driver.setTcpTimeout(ms); }
    const KktDeviceMembers& members() const { return m_members; }

    // The answer of a JSON task as the task gets it: a task that makes a
    // fiscal document and failed in the library (not on connecting: its link,
    // its reading of an answer), or a receipt whose answer names no document
    // number and fiscal sign of the register's form, is answered with OutcomeUnknownCode
    // (the register may have made the document); one whose connection failed
    // (nothing was sent) with AnswerCode::NotSent; the
    // register's and the storage's numbers of a wrong form are left out of
    // the answer. Every other answer as the library gave it.
    static RRElectroDriver::RRElectroAnswer outcomeOf(const QJsonObject& task, RRElectroDriver::RRElectroAnswer answer);
    // The register's last document as the answers to "getFnStatus",
    // "getFnInfo" and "getRegistrationInfo" tell it.
    static Kkt::LastDocument lastDocumentOf(const QJsonObject& fnStatus, const QJsonObject& fnInfo,
                                                   const QJsonObject& registration);

public slots:
    void onKktConnectedChanged(bool connected);

private:
    using Answer = RRElectroDriver::RRElectroAnswer;
    using Then = std::function<void(const Answer&)>;

    // One request; `then` gets its answer on this device's thread, and only
    // while the device lives (a request that failed gets a failure answer).
    void request(const QJsonObject& document, Then then);
    // The same, announced as a step of the task.
    void runStep(const QString& stepName, const QJsonObject& document, Then then);
    void finish(const QSharedPointer<Kkt::ITask>& task, const Answer& answer);
    void executeSingle(const QSharedPointer<Kkt::ITask>& task);
    void executeCheck(const QSharedPointer<Kkt::ITask>& task);
    void acceptCodes(const QSharedPointer<Kkt::ITask>& task, QList<QByteArray> codes, int itemEstimatedStatus);
    void readLastDocument(const QSharedPointer<Kkt::ITask>& task);
    // Reads whether a document is open on the register and, while a receipt
    // of this terminal's may be open, cancels it; `then` gets 1 when a
    // document is open (after the cancellation), 0 when none is, -1 when the
    // register did not tell, and whether one was cancelled.
    void settleOpenDocument(std::function<void(int open, bool cancelled)> then);
    // The JSON task makes a fiscal document (or moves the register's cash).
    static bool makesDocument(const QJsonObject& document);
    // Keeps the number read when it has the form of a register's number (or
    // is empty), else the one known before.
    static void keepGoodNumber(QString& read, const QString& known, const char* what);

    void onDeviceStatus(const QJsonDocument& answer);
    void onDeviceInfo(const QJsonDocument& answer);
    void onFnInfo(const QJsonDocument& answer);
    void onExchangeStatus(const QJsonDocument& answer);
    void onRegistrationInfo(const QJsonDocument& answer);

    // The stored password, DefaultOperatorPassword when there is none, -1
    // when it cannot be read.
    static int operatorPassword(const QJsonObject& settings);
    // Why the settings keep the register closed; empty when they do not.
    QString m_settingsRefusal;

    RRElectroDriver m_driver;
    KktDeviceMembers m_members;
    std::shared_ptr<KktPrintingShared::SurePromise<bool>> m_pendingConnect;
    QSharedPointer<Kkt::ITask> m_deviceStatusTask;
    QSharedPointer<Kkt::ITask> m_deviceInfoTask;
    QSharedPointer<Kkt::ITask> m_fnInfoTask;
    QSharedPointer<Kkt::ITask> m_ofdExchangeStatusTask;
    QSharedPointer<Kkt::ITask> m_registrationInfoTask;
};

} // namespace RRElectro
