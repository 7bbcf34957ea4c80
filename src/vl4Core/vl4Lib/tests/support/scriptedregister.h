#pragma once

#include "devices/kkt/idevice.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QSharedPointer>
#include <QString>
#include <QStringList>

#include <functional>

// A fiscal register for the service tests, driven by the test: it refuses
// the first `refuseConnections` connections, answers status polls at once,
// journals the tasks that ask for it (taskStartExecute/taskEndExecute, as a
// real driver does), and "registers" every other task in its fiscal memory
// (the list `executed`, and one line per task appended to `memoryFile` when
// set, written before the answer) unless it is holding: a held task waits
// for release(). A sale is answered with fiscal data whose "total" is the sum
// of its positions in currency units, and numbered by the lines of the
// fiscal memory file (by the tasks registered when there is none). `failNext` answers the next tasks with
// that error code after registering nothing. It answers LastDocumentTask at
// once from its fiscal memory (the file when set, else the tasks registered):
// the number of documents, and the last one's type, total, sign, positions,
// payments and cashier (a
// repeated task, whose body is the first maker's JSON task, makes the
// document its body names). `unknownNext` registers the next tasks and
// answers them with IDevice::OutcomeUnknownCode (a reply lost after the
// register made the document); `lostNext` answers the next tasks so without
// registering them (a request lost on its way).
class ScriptedRegister : public Kkt::IDevice
{
    Q_OBJECT
public:
    // The type key under which the register list builds it (family 0).
    static void registerDriver(const QString& type);

    explicit ScriptedRegister(const QJsonObject& settings, QObject* parent = nullptr);

    QSharedPointer<Kkt::ITask> statusTask() override { return m_status; }
    QFuture<QJsonObject> ofdDiagnostics() override;
    QFuture<bool> kktConnect() override;
    QFuture<bool> kktDisconnect() override;
    void taskExecute(const QSharedPointer<Kkt::ITask>& task) override;
    QList<QSharedPointer<Kkt::ITask>> serviceTasks() override { return {m_status}; }
    // Every task is over (registered or not) before the next one begins.
    bool answersInOrder() const override { return true; }

    // Answers the held task (registering it first).
    void release();
    bool holding() const { return bool(m_held); }

    // Scripted behaviour, shared by every instance the list builds.
    struct Script
    {
        int refuseConnections = 0;
        bool hold = false;
        // The next task is registered and then held without an answer.
        bool registerThenHold = false;
        int failNext = 0;
        int unknownNext = 0;
        int lostNext = 0;
        // The answers to LastDocumentTask: a non-zero code fails them; a
        // document open on the register; how many were asked.
        int lastDocumentCode = 0;
        bool documentOpen = false;
        int lastDocumentQuestions = 0;
        // The answers tell the last document's positions, payments and
        // cashier (as a register that reads its documents back), else only
        // its type and total.
        bool tellsPositions = true;
        // A sale's answer leaves out its fiscal sign; keys that replace or
        // add to its "fiscalParams".
        bool answerWithoutSign = false;
        // The fiscal sign of every receipt it makes, in its answer and its
        // last document alike.
        QString sign = QStringLiteral("1234567890");
        QJsonObject answerParams;
        // The documents made (whatever a test clears of `executed`), and the
        // last one (LastDocument's form) when there is no memory file.
        int made = 0;
        QJsonObject lastMade;
        // Each task is registered at once and answered this many ms later
        // (0: at once).
        int answerDelayMs = 0;
        int failCode = 7;
        // The total a sale's answer states, in units (undefined: the sale's own).
        QJsonValue answeredTotal = QJsonValue(QJsonValue::Undefined);
        QString failText = QStringLiteral("Ошибка ККТ");
        QString memoryFile;
        QStringList executed;   // task names, in the order registered
        QList<QSharedPointer<Kkt::ITask>> tasks; // the tasks registered, in order
        int connectAttempts = 0;
        QList<ScriptedRegister*> instances;
        std::function<void(const QSharedPointer<Kkt::ITask>&)> onHeld;
        // Called as each task is registered, before its line is in the
        // fiscal memory file; and once the line is there.
        std::function<void()> onRecorded;
        std::function<void()> onWritten;
        // Called as a task is lost on its way (`lostNext`), before its answer.
        std::function<void()> onLost;
    };
    static Script& script();
    // The sums of the cash deposits registered, in order.
    static QList<int> depositedSums();

    // The register's last document as LastDocumentTask answers it.
    static QJsonObject lastDocument();

private:
    void record(const QSharedPointer<Kkt::ITask>& task);
    static int documentNumber();
    void finish(const QSharedPointer<Kkt::ITask>& task, const QString& journalUuid);

    QSharedPointer<Kkt::ITask> m_status;
    QSharedPointer<Kkt::ITask> m_held;
    QString m_heldJournal;
    bool m_heldRegistered = false;
};
