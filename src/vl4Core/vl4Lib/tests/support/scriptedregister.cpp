#include "scriptedregister.h"

#include "firstmakertaskjson.h"

#include "devices/kkt/driverregistry.h"
#include "devices/kkt/tasks/cashintask.h"
#include "devices/kkt/tasks/customtask.h"
#include "services/kkt/taskcodec.h"

#include <QFile>
#include <QJsonDocument>
#include <QTimer>
#include <QUuid>

ScriptedRegister::Script& ScriptedRegister::script()
{
    static Script shared;
    return shared;
}

QList<int> ScriptedRegister::depositedSums()
{
    QList<int> sums;
    for (const QSharedPointer<Kkt::ITask>& task : script().tasks) {
        if (const auto deposit = qSharedPointerDynamicCast<Kkt::CashInTask>(task))
            sums << deposit->sum;
    }
    return sums;
}

void ScriptedRegister::registerDriver(const QString& type)
{
    Kkt::DriverRegistry::instance().add(type, [](const QJsonObject& settings) { return new ScriptedRegister(settings); });
}

ScriptedRegister::ScriptedRegister(const QJsonObject& settings, QObject* parent)
    : Kkt::IDevice(settings, 0, parent),
      m_status(QSharedPointer<Kkt::CustomTask>::create(QString(), QJsonObject{{QStringLiteral("type"), QStringLiteral("getDeviceStatus")}}))
{
    setConstConnection(true);
    setWorkInterval(1);
    script().instances.append(this);
    connect(this, &QObject::destroyed, [this] { script().instances.removeAll(this); });
}

QFuture<QJsonObject> ScriptedRegister::ofdDiagnostics()
{
    return QtFuture::makeReadyFuture(QJsonObject{{QStringLiteral("notSentCount"), 0}});
}

QFuture<bool> ScriptedRegister::kktConnect()
{
    ++script().connectAttempts;
    if (script().refuseConnections > 0) {
        --script().refuseConnections;
        return QtFuture::makeReadyFuture(false);
    }
    setKktConnected(true);
    return QtFuture::makeReadyFuture(true);
}

QFuture<bool> ScriptedRegister::kktDisconnect()
{
    return QtFuture::makeReadyFuture(true);
}

void ScriptedRegister::taskExecute(const QSharedPointer<Kkt::ITask>& task)
{
    setBusy(true);
    if (task == m_status) {
        emit _taskExecuted(task, QJsonDocument(QJsonObject{{QStringLiteral("shift"), QStringLiteral("closed")}}), 0, QString());
        setBusy(false);
        return;
    }
    QString journalUuid;
    if (task->journaled) {
        journalUuid = QUuid::createUuid().toString(QUuid::WithoutBraces);
        const QJsonObject request = FirstMakerTaskJson().build(task, 0);
        emit taskStartExecute(journalUuid, task->name(), QJsonDocument(request));
    }
    if (script().failNext > 0) {
        --script().failNext;
        if (!journalUuid.isEmpty())
            emit taskEndExecute(journalUuid, QJsonDocument(), script().failCode, script().failText);
        emit _taskExecuted(task, QJsonDocument(), script().failCode, script().failText);
        setBusy(false);
        return;
    }
    if (script().registerThenHold) {
        // The register printed the document; its answer never comes.
        script().registerThenHold = false;
        record(task);
        m_held = task;
        m_heldJournal = journalUuid;
        m_heldRegistered = true;
        if (script().onHeld)
            script().onHeld(task);
        return;
    }
    if (script().answerDelayMs > 0) {
        record(task);
        m_heldRegistered = true;
        QTimer::singleShot(script().answerDelayMs, this, [this, task, journalUuid] { finish(task, journalUuid); });
        return;
    }
    if (script().hold) {
        m_held = task;
        m_heldJournal = journalUuid;
        if (script().onHeld)
            script().onHeld(task);
        return;
    }
    finish(task, journalUuid);
}

void ScriptedRegister::release()
{
    const QSharedPointer<Kkt::ITask> task = std::exchange(m_held, {});
    if (task)
        finish(task, m_heldJournal);
}

void ScriptedRegister::record(const QSharedPointer<Kkt::ITask>& task)
{
    script().executed.append(task->name());
    script().tasks.append(task);
    if (script().onRecorded)
        script().onRecorded();
    if (!script().memoryFile.isEmpty()) {
        QFile memory(script().memoryFile);
        if (memory.open(QIODevice::Append | QIODevice::Text)) {
            memory.write(task->name().toUtf8() + ' '
                         + QJsonDocument(Kkt::TaskCodec::encode(*task)).toJson(QJsonDocument::Compact) + '\n');
            memory.flush();
        }
    }
    if (script().onWritten)
        script().onWritten();
}

int ScriptedRegister::documentNumber()
{
    QFile memory(script().memoryFile);
    if (script().memoryFile.isEmpty() || !memory.open(QIODevice::ReadOnly))
        return int(script().executed.size());
    return int(memory.readAll().count('\n'));
}

void ScriptedRegister::finish(const QSharedPointer<Kkt::ITask>& task, const QString& journalUuid)
{
    if (!std::exchange(m_heldRegistered, false))
        record(task);
    QJsonObject answer;
    if (task->type == Kkt::Sell) {
        const QJsonObject request = FirstMakerTaskJson().build(task, 0);
        answer = {{QStringLiteral("fiscalParams"),
                   QJsonObject{{QStringLiteral("fiscalDocumentNumber"), documentNumber()},
                               {QStringLiteral("fiscalDocumentSign"), QStringLiteral("1234567890")},
                               {QStringLiteral("fiscalReceiptNumber"), 1},
                               {QStringLiteral("shiftNumber"), 3},
                               {QStringLiteral("total"), script().answeredTotal.isUndefined()
                                                             ? request.value(QStringLiteral("total"))
                                                             : script().answeredTotal}}}};
    }
    if (!journalUuid.isEmpty())
        emit taskEndExecute(journalUuid, QJsonDocument(answer), 0, QString());
    emit _taskExecuted(task, QJsonDocument(answer), 0, QString());
    setBusy(false);
}
