#pragma once

#include "services/device/checkturn.h"
#include "services/kkt/abstractservice.h"
#include "services/kkt/journalwriter.h"
#include "services/kkt/kktfactory.h"
#include "services/kkt/kktsettings.h"
#include "services/kkt/taskdispatcher.h"
#include "services/kkt/taskjournal.h"

#include <QDateTime>
#include <QFuture>
#include <QPromise>
#include <QJSValue>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QSet>
#include <QSharedPointer>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class AppEnv;
class KktTaskModel;

namespace Kkt {

// The one service through which the program reaches its fiscal registers:
// the register list (property "factory") and the register form ("settings")
// of the settings screen, the task journal ("kktTaskModel"), tasks for the
// register of a legal entity or for every register, and the register actions
// of the settings screen (shifts, X report, diagnostics, clock, mass
// operations, repetition, editing). Every task travels through the task
// dispatcher, so that a queued fiscal task survives a restart and is never
// executed twice.
//
// Lives on the GUI thread; exec() and execByAllKkts() may be called from any
// thread. Script callbacks are called on the GUI thread only, exactly once
// per call (an invalid settings form answers too).
class Service : public AbstractService
{
    Q_OBJECT
    Q_PROPERTY(Kkt::KktSettings* settings READ settingsModel NOTIFY settingsChanged)
    Q_PROPERTY(Kkt::KktFactory* factory READ registers NOTIFY factoryChanged)
    Q_PROPERTY(KktTaskModel* kktTaskModel READ kktTaskModel CONSTANT)

public:
    explicit Service(AppEnv* env, QObject* parent = nullptr);
    ~Service() override;

    BaseFactory* factory() override { return &m_factory; }
    KktFactory* registers() { return &m_factory; }
    KktSettings* settingsModel() { return &m_settings; }
    KktTaskModel* kktTaskModel() const { return m_kktTaskModel; }
    TaskDispatcher* dispatcher() { return &m_dispatcher; }
    JournalWriter* journalWriter() { return &m_writer; }
    TaskJournal* journal() { return &m_journal; }
    QHash<QString, KktTask> runningTasks() const { return m_journal.runningTasks(); }

    int deviceCount() const override;
    IDevice* deviceByLegalEntity(const QString& legalEntityUuid) const override;
    void updateStatuses() override;
    // The cash-in or cash-out task on the register of the legal entity, as
    // any other task through exec(): journaled, and failing with "ККТ не
    // выбран" for an empty or unknown legal entity.
    QFuture<QJsonObject> execCash(const QString& legalEntityUuid, const CashOperation& operation) override;

    // As exec(), with the context its answer handler needs (TaskDispatcher);
    // the context also gets the register's family and uuid.
    QFuture<QJsonObject> exec(const QString& legalEntityUuid, const QSharedPointer<ITask>& task,
                              const TaskContext& context);

    // The chooser of the mass operation's file (tests): a path, or empty
    // when the user cancelled. Without one the open-file dialog asks.
    void setFileChooser(std::function<QString()> chooser) { m_fileChooser = std::move(chooser); }

public slots:
    void run() override;
    void stop() override;

    QFuture<QJsonObject> exec(QString legalEntityUuid, QSharedPointer<Kkt::ITask> task) override;
    QFuture<QList<Kkt::IDevice::PromiseAnswer>> execByAllKkts(QSharedPointer<Kkt::ITask> task) override;
    QFuture<void> repeatTask(QString kktName, QString uuid, KktTask task) override;

    void closeKktShift(QString uuid, QJSValue cb);
    void openKKtShift(QString uuid, QJSValue cb);
    void ofdDiagnostics(QString uuid, QJSValue cb);
    void xReport(QString uuid, QJSValue cb);
    void syncDateTime(QString uuid, QJSValue cb);
    void massOperation(QString uuid, QJSValue cb);
    // The mass operation on a file the screen chose itself.
    void massOperationFile(QString uuid, QString path, QJSValue cb);
    void edit(QString uuid, QJSValue cb);
    void add();
    void save(bool needCheck, QJSValue cb);
    // "Отмена" of a save with a check: the register under check gives up its
    // connection and the exchange in hand (IDevice::cancelConnection); the
    // save's answer then comes as that of a failed check.
    void cancelCheck();
    // "Отмена" of a register action the screen waits for (a shift, a report,
    // the time, the diagnostics) on the register with the uuid: a connection
    // attempt under way is given up and the tasks waiting for it are answered
    // as without connection; an exchange the register has in hand is never
    // cut (IDevice::cancelConnection without a task of its own).
    void cancelAction(QString uuid);
    void remove(QString uuid, QJSValue cb);
    void repeatTaskByUuid(QString uuid, QJSValue cb);
    // Cancels a fiscal task that waits in the queue for its register (the
    // queue row's uuid) with the person's reason, which its journal row keeps.
    void cancelQueuedTask(QString entryUuid, QString reason, QJSValue cb);
    // A person checked the register for a task flagged "проверьте кассу"
    // (the queue row's uuid): the flag goes, its journal row keeps the reason,
    // and the receipt may be sold again.
    void resolveCheck(QString entryUuid, QString reason, QJSValue cb);
    // A person's check of the register for the task manager's row (a flagged
    // task's journal row, or its queue entry): whether the task's document is
    // on the register, and why. With the document there the receipt counts as
    // fiscalised and is never sold again; without it the receipt may be sold
    // again. cb(error, text) as resolveCheck.
    void settleCheck(QString rowUuid, bool documentMade, QString reason, QJSValue cb);

signals:
    void settingsChanged();
    void factoryChanged();

private slots:
    void serialNumberChanged(QString kktName, QString oldValue, QString newValue);
    void dateTimeIsError(Kkt::IDevice* device, QDateTime datetime, bool needCloseShift);
    void syncDateTime(QString uuid);
    void onDeviceStartExecute(QString deviceUuid, QString taskUuid, QString taskName, QJsonDocument task);
    void onDeviceEndExecute(QString deviceUuid, QString taskUuid, QJsonDocument answer, int errorCode, QString error);

private:
    QFuture<QJsonObject> execHere(const QString& legalEntityUuid, const QSharedPointer<ITask>& task,
                                  TaskContext context);
    // The shift, X report and clock actions: the task on the register with
    // the uuid, the answer on the GUI thread.
    void runShiftTask(const QString& uuid, bool open, QJSValue cb);
    QFuture<IDevice::PromiseAnswer> send(IDevice* device, const QSharedPointer<ITask>& task);
    // One task on every register in turn (execByAllKkts).
    struct AllRegistersRun
    {
        QSharedPointer<ITask> task;
        QStringList uuids;
        QList<IDevice::PromiseAnswer> answers;
        QPromise<QList<IDevice::PromiseAnswer>> promise;
    };
    void nextRegister(const std::shared_ptr<AllRegistersRun>& run);
    // One mass operation: its callback, its report lines, the tasks still running.
    struct MassRun
    {
        QJSValue cb;
        QStringList skipped; // entries the file's register refuses, unsent
        QStringList lines;   // tasks that failed
        int remaining = 0;
    };
    void runMassTask(const std::shared_ptr<MassRun>& run, const QString& uuid, const QJsonObject& body, int index,
                     int total);
    static void finishMassOperation(const MassRun& run);
    // A person's decision on a queued task (cancel, check): the task list
    // reloads and the screen hears `false`, or `failed` and the reason.
    void answerDecision(const QFuture<void>& decided, const char* logPrefix, const char* failed, QJSValue cb);
    // No check under way any more (answered, given up, or another save).
    void endCheck();
    static QStringList storeRepetition(JournalWriter::Batch& batch, const TaskContext& context,
                                       const IDevice::PromiseAnswer& answer);

    AppEnv* m_env;
    KktSettings m_settings;
    KktFactory m_factory;
    KktTaskModel* m_kktTaskModel;
    JournalWriter m_writer;
    TaskDispatcher m_dispatcher;
    TaskJournal m_journal;
    std::function<QString()> m_fileChooser;
    // The register of the check under way (save with a check) and its task.
    QPointer<IDevice> m_checked;
    QSharedPointer<ITask> m_checkTask;
    CheckTurn m_checkTurn;
};

} // namespace Kkt
