#pragma once

#include "devices/kkt/idevice.h"
#include "devices/kkt/lastdocument.h"
#include "devices/makers/orbek/abstractorbekkktdriver.h"
#include "devices/makers/orbek/taskjsonbuilder.h"
#include "devices/shared/surepromise.h"

#include <QPointer>

#include <functional>
#include <memory>

class OrbekKkt_Driver;

namespace Orbek {

// An Orbek register (device family 0, type "orbek"), driven through the
// first driver library with JSON tasks over one library handle
// (OrbekKkt_Driver). The settings ("kkt" row data) go to the library whole,
// but for the paths and servers of LocalPathSettings that this terminal did
// not write; the device itself reads "Port" (2 TCP/IP makes a register shared
// unless "const_connection") and "const_connection" (default true). A
// register on TCP/IP whose "IPAddress" or "IPPort" cannot be read, or whose
// settings the library refuses, is never opened: its connection fails with
// the setting named (the library would dial its own built-in address).
//
// Every task is one JSON task, announced with the device's start and end
// signals when it is journaled; a marking-code check is a validation, status
// polls until the register is ready (at most statusPollLimit, each after
// statusPollInterval) and a decline, and its answer is the last status; an
// acceptance runs validation, polls and acceptance per code, and its answer is
// the last acceptance, or the first failed one. A task that makes a fiscal
// document and breaks off on the link is answered with OutcomeUnknownCode.
// The last document (LastDocumentTask) is read with "getLastFiscalParams"
// and "getFnDocument" (in its full form every tag, the sale's mark among
// them); a document asked for by its number with "getFnDocument" alone. Every task is answered once,
// also when the driver refuses it or fails. Five service tasks fill the
// device information. The driver's outcomes are taken on the device's thread,
// and the pauses between status polls are timers, never sleeps.
class KktDevice : public Kkt::IDevice
{
    Q_OBJECT
public:
    using Answer = AbstractOrbekKktDriver::OrbekAnswer;
    // The library's answer to a storage query the storage has no data for.
    static constexpr int NoRegistrationDataCode = 123;
    // The library's "Port" of a register on TCP/IP.
    static constexpr int TcpInterface = 2;

    explicit KktDevice(const QJsonObject& settings, QObject* parent = nullptr);
    // With a driver of the caller's (tests); the device becomes its parent.
    KktDevice(const QJsonObject& settings, AbstractOrbekKktDriver* driver, QObject* parent = nullptr);

    QSharedPointer<Kkt::ITask> statusTask() override;
    bool isShared() const override;
    QFuture<QJsonObject> ofdDiagnostics() override;
    QFuture<bool> kktConnect() override;
    QFuture<bool> kktDisconnect() override;
    void taskExecute(const QSharedPointer<Kkt::ITask>& task) override;
    QList<QSharedPointer<Kkt::ITask>> serviceTasks() override;
    // The library drives the register over one link, one call at a time,
    // each answered before the next goes: a question asked after a task
    // finds it executed or never to be executed.
    bool answersInOrder() const override { return true; }
    // A document of the fiscal storage is read back by its number in its
    // full form, the sale's mark among its tags ("getFnDocument").
    bool readsDocumentsByNumber() const override { return true; }

    AbstractOrbekKktDriver* driver() const { return m_driver; }
    const TaskJsonBuilder& builder() const { return m_builder; }
    int port() const { return m_port; }
    void setStatusPollLimit(int count) { m_statusPollLimit = count; }
    void setStatusPollInterval(int ms) { m_statusPollIntervalMs = ms; }

    // The log text of a JSON task: compact, the buyer's contact masked, at
    // most its first 1024 bytes.
    static QByteArray logText(const QJsonObject& task);
    // The answer of a JSON task as the task gets it: a task that makes a
    // fiscal document whose call broke off on the link, whose answer cannot
    // be read, or whose receipt the library found closed only after its close
    // failed ("warnings.closedAfterFailure"), is answered with
    // OutcomeUnknownCode (the register may have made the document, or the
    // document answered may be another's); every other answer as the library
    // gave it.
    static Answer outcomeOf(const QJsonObject& task, const Answer& answer);
    // The register's last document as the answers to "getLastFiscalParams"
    // and "getFnDocument" (null when there was none to ask for) tell it.
    static Kkt::LastDocument lastDocumentOf(const QJsonObject& lastParams, const QJsonObject& document);
    // A document read by its number ("getFnDocument"), from its own tags.
    static Kkt::LastDocument documentByNumber(const QJsonObject& document);
    // The fiscal sign of tag 1077 as the register prints it (ten digits);
    // empty when the tag has another form.
    static QString signOf(const QJsonValue& sign);
    // The positions (tag 1059: one object, or an array of them) of a
    // document read from the fiscal storage; none when one is of another form.
    static QList<Kkt::LastDocument::Line> linesOf(const QJsonValue& positions);
    // The sale's mark among the user attributes (tag 1084: one object, or an
    // array of them) of a document read from the fiscal storage; empty for none.
    static QString saleMarkOf(const QJsonValue& userAttributes);

protected:
    void abortConnection() override;

private slots:
    void orbekKKTConnected(bool connected);

private:
    using Then = std::function<void(const Answer&)>;

    void setUp(const QJsonObject& settings);
    // Gives the library the settings; the reason the register must stay
    // closed (an address it cannot read, a setting the library refuses),
    // else an empty text.
    static QString handOver(OrbekKkt_Driver& driver, const QJsonObject& settings);
    // One JSON task through the driver; `then` gets its answer on this
    // device's thread, and only while the device lives. Announced as a step
    // (start and end signals) under `stepName` when `announce`.
    void runStep(const QJsonObject& task, bool announce, const QString& stepName, Then then);
    void finish(const QSharedPointer<Kkt::ITask>& task, const Answer& answer);
    void executeCheck(const QSharedPointer<Kkt::ITask>& task);
    void readLastDocument(const QSharedPointer<Kkt::ITask>& task);
    void acceptCodes(const QSharedPointer<Kkt::ITask>& task, QList<QByteArray> codes, int plannedStatus,
                     std::shared_ptr<Answer> firstFailure);
    // Status requests until the register is ready or the limit is reached;
    // `done` gets the last status answer.
    void pollStatus(int attempt, Then done);
    // Runs `next` after the pause before a status request.
    void afterPause(std::function<void()> next);

    void onDeviceInfo(const QJsonDocument& answer);
    void onDeviceStatus(const QJsonDocument& answer);
    void onFnInfo(const QJsonDocument& answer);
    void onOfdExchangeStatus(const QJsonDocument& answer);
    void onRegistrationInfo(const QJsonDocument& answer);

    QPointer<AbstractOrbekKktDriver> m_driver;
    int m_statusPollLimit = 10;
    int m_statusPollIntervalMs = 1000;
    TaskJsonBuilder m_builder;
    int m_port = -1;
    // Why the register is never opened (its settings), or empty.
    QString m_settingsRefusal;
    std::shared_ptr<KktPrintingShared::SurePromise<bool>> m_pendingConnection;
    QSharedPointer<Kkt::ITask> m_deviceInfoTask;
    QSharedPointer<Kkt::ITask> m_deviceStatusTask;
    QSharedPointer<Kkt::ITask> m_fnInfoTask;
    QSharedPointer<Kkt::ITask> m_ofdExchangeStatusTask;
    QSharedPointer<Kkt::ITask> m_registrationInfoTask;
};

} // namespace Orbek
