/*
 * Turns requests from screens and other services into register tasks, hands them to the dispatcher
 * and reports each outcome through a script callback, a future or a signal. Most actions look the
 * register up by uuid in the factory, build a task, submit it and pick up the answer in a
 * continuation on the GUI context, so no caller blocks on the register. A refusal arrives there as
 * an answer with a nonzero errorCode, while a failure to deliver or store arrives as an exception,
 * and the two are handled apart. The factory's register list, the dispatcher and the journal are
 * shared by all of this; run() closes old journal entries, loads the list and then lets the
 * dispatcher recover. Callbacks follow one convention: error text first on failure, false or no
 * argument on success.
 */
#include "services/kkt/service.h"

#include "appcore/appenv.h"
#include "devices/kkt/kktexception.h"
#include "devices/kkt/tasks/cashintask.h"
#include "devices/kkt/tasks/cashouttask.h"
#include "devices/kkt/tasks/closeshifttask.h"
#include "devices/kkt/tasks/customtask.h"
#include "devices/kkt/tasks/openshifttask.h"
#include "devices/kkt/tasks/printtask.h"
#include "devices/kkt/tasks/syncdatatimetask.h"
#include "devices/kkt/tasks/xreporttask.h"
#include "devices/shared/continuation.h"
#include "devices/shared/failedfuture.h"
#include "exceptions/dbexception.h"
#include "exceptions/textexception.h"
#include "exceptions/vlexception.h"
#include "models/kkttaskmodel.h"
#include "services/kkt/answerparsers.h"
#include "services/kkt/kkttexts.h"
#include "services/kkt/massoperation.h"
#include "services/kkt/repeater.h"
#include "services/kkt/taskbodycheck.h"
#include "services/kkt/unknownsale.h"
#include "services/printing/printtestdocument.h"
#include "utils/answerfailures.h"
#include "utils/formproblems.h"
#include "utils/logmessage.h"
#include "utils/onobjectthread.h"
#include "utils/scriptcallback.h"

#include <QDir>
#include <QFileDialog>
#include <QMutex>
#include <QMutexLocker>
#include <QSqlQuery>
#include <QThread>
#include <QtConcurrent>

#include <utility>

namespace Kkt {

using KktTexts::tr;

namespace {

// Links two places: the constructor registers storeRepetition() under this name, and repeatTask()
// puts the name first among the handlers of the context it submits. Both must use the same string
// for a repetition's answer to reach its journal row.
const QString RepeatHandler = QStringLiteral("repeat");

const char* const File = ::vl::fileName(__FILE__);

// The two texts of an exception of either family.
template <typename E>
QList<QJSValue> pairOf(const E& error)
{
    // Only message() and description() are asked of E, so one template serves AppException and
    // KktPrintingShared::AppException, which are caught separately throughout.
    return {QJSValue(error.message()), QJSValue(error.description())};
}

// A callback answered with a failure's message and description.
std::function<void(const QString&, const QString&)> pairTo(const QJSValue& cb)
{
    // The callback is captured by value because the failure is delivered after the method that
    // called pairTo() has returned.
    return [cb](const QString& message, const QString& description) {
        vl::callBack(cb, {QJSValue(message), QJSValue(description)});
    };
}

// A register's refusal: its text and "Код ошибки: <code>".
void answerCode(const QJSValue& cb, const IDevice::PromiseAnswer& answer)
{
    vl::callBack(cb, {QJSValue(answer.error), QJSValue(KktTexts::tr(KktTexts::ErrorCode).arg(answer.errorCode))});
}

} // namespace

// The dispatcher is given the addresses of the factory and the writer, and the journal those of
// all three, so these members have to be constructed in that order. A null env is allowed: the
// models are then passed on as null pointers and mock mode is not bound.
Service::Service(AppEnv* env, QObject* parent)
    : AbstractService(parent),
      m_env(env),
      m_settings(env ? &env->legalEntityModel : nullptr, env ? &env->userModel : nullptr),
      m_factory(env ? &env->legalEntityModel : nullptr, env ? &env->userModel : nullptr, env ? &env->syncModel : nullptr,
                this),
      m_kktTaskModel(env ? &env->kktTaskModel : nullptr),
      m_writer(env ? &env->syncModel : nullptr),
      m_dispatcher(&m_factory, &m_writer),
      m_journal(env, &m_factory, &m_dispatcher, &m_writer)
{
    connect(&m_factory, &BaseFactory::serialNumberChanged, this, &Service::serialNumberChanged);
    connect(&m_factory, &BaseFactory::dateTimeIsError, this, &Service::dateTimeIsError);
    connect(&m_factory, &BaseFactory::error, this, &Service::error);
    // The journal hears the registers itself, without a relay per task.
    connect(&m_factory, &IFactory::deviceStartExecute, &m_journal, &TaskJournal::onDeviceStartExecute);
    connect(&m_factory, &IFactory::deviceEndExecute, &m_journal, &TaskJournal::onDeviceEndExecute);
    connect(&m_dispatcher, &TaskDispatcher::needsCheck, this,
            [this](QString text) { emit push(PushType::Error, text, true); });
    connect(&m_dispatcher, &TaskDispatcher::storeFull, this,
            [this](QString text) { emit push(PushType::Error, tr(KktTexts::StoreFull) + QStringLiteral(": ") + text, true); });
    // The signal names only the register; its current checks are fetched from the dispatcher when
    // the signal is handled, so the factory receives the state of that moment and not a
    // difference.
    connect(&m_dispatcher, &TaskDispatcher::checksChanged, &m_factory,
            [this](QString deviceUuid) { m_factory.setChecks(deviceUuid, m_dispatcher.checksOf(deviceUuid)); });
    connect(&m_dispatcher, &TaskDispatcher::notDelivered, this, [this](QString, QString error) {
        emit push(PushType::Error, error, true);
    });
    // Registering in the constructor puts the handler in place before run() can start recover()
    // and before repeatTask() can submit a context that names it.
    m_dispatcher.setAnswerHandler(RepeatHandler, &Service::storeRepetition);
    // Where an answer keeps its document number depends on the register family, so the family is
    // passed to documentMarksOf() and only the number is taken from the marks it finds.
    m_dispatcher.setAnswerReader([](const TaskContext&, int family, const IDevice::PromiseAnswer& answer) {
        return TaskDispatcher::AnswerFacts{documentMarksOf(family, answer.answer.object()).number, false};
    });
    if (m_kktTaskModel && m_env)
        m_kktTaskModel->setUsers(&m_env->userModel);
    if (m_env) {
        // The signal reports later changes only, which is why the present value is also applied
        // once by hand right below.
        connect(&m_env->useMockMode, &PrivateEnvVariable::changed, this,
                [this] { m_factory.setMockMode(m_env->useMockMode.value()); });
        m_factory.setMockMode(m_env->useMockMode.value());
    }
}

Service::~Service() = default;

// Starts the service and returns before the registers are loaded; success shows only in the
// factory's list, a failure as a pushed message. The user id and mock mode are set ahead of the
// load, so that the registers are read with both already known.
void Service::run()
{
    // What earlier runs left open in the journal is ended before the
    // register list loads, so that no execution of this run is among it.
    m_journal.endLeftOpen();
    if (m_env) {
        m_factory.setUserId(m_env->terminalConfig.value().user_id);
        m_factory.setMockMode(m_env->useMockMode.value());
    }
    // The load may finish after the service is destroyed. The lambdas test this pointer and then
    // return a ready future, so the chain ends quietly without touching members.
    const QPointer<Service> self(this);
    // A DBException is retried up to five calls in all with 10 ms between them: four failures and
    // a success on the fifth call still lead to recover(), while a fifth failure goes to the
    // handler below. Any other exception ends the series at once. recover() is chained behind the
    // load because it needs the register list; unwrap() flattens its future so that its failures
    // reach the same handler.
    vl::onFailed(
        vl::unwrap(vl::then(
            Repeater::repeat<void, DBException>(
                [self] { return self ? self->m_factory.update() : QtFuture::makeReadyFuture(); }, 5, 10),
            vl::guiContext(), [self] { return self ? self->m_dispatcher.recover() : QtFuture::makeReadyFuture(); })),
        vl::guiContext(), [self](const AppException& error) {
            VL_LOG_CRITICAL("[KKT] op=run status=error msg=", error.message(), " desc=", error.description());
            if (self)
                emit self->push(PushType::Error, tr(KktTexts::LoadFailed).arg(error.message()), false);
        });
}

void Service::stop() {}

int Service::deviceCount() const
{
    return m_factory.rowCount();
}

// Returns null when there is no environment, when the legal entity is unknown and when no register
// serves it, so callers must test the result. The validity test comes first so that the factory is
// never asked with the id of an invalid entity.
IDevice* Service::deviceByLegalEntity(const QString& legalEntityUuid) const
{
    if (!m_env)
        return nullptr;
    const LegalEntity entity = m_env->legalEntityModel.getByUuid(legalEntityUuid);
    if (!entity.isValid())
        return nullptr;
    return m_factory.deviceByLegalEntityId(entity.id);
}

void Service::updateStatuses()
{
    m_factory.updateStatus();
}

QFuture<QJsonObject> Service::execCash(const QString& legalEntityUuid, const CashOperation& operation)
{
    QSharedPointer<ITask> task;
    // CashOut is the only kind tested for; every other value of the kind becomes a cash-in task.
    if (operation.kind == CashOperation::CashOut)
        task = QSharedPointer<CashOutTask>::create(operation.amount, operation.operatorName, operation.operatorVatin);
    else
        task = QSharedPointer<CashInTask>::create(operation.amount, operation.operatorName, operation.operatorVatin);
    return exec(legalEntityUuid, task);
}

QFuture<QJsonObject> Service::exec(QString legalEntityUuid, QSharedPointer<ITask> task)
{
    return exec(legalEntityUuid, task, TaskContext());
}

// Callable from any thread. The registers and models belong to the service's thread, so a call
// from elsewhere is moved there, with its arguments captured by value because the references would
// not outlive the hop. If the service is gone, the returned future fails with ServiceStopped.
QFuture<QJsonObject> Service::exec(const QString& legalEntityUuid, const QSharedPointer<ITask>& task,
                                   const TaskContext& context)
{
    if (QThread::currentThread() == thread())
        return execHere(legalEntityUuid, task, context);
    return vl::onObjectThread<QJsonObject>(
        this, [this, legalEntityUuid, task, context] { return execHere(legalEntityUuid, task, context); },
        TextException(tr(KktTexts::ServiceStopped), {}));
}

// Must run on the service's thread; exec() sees to that. Problems found before submission come
// back as failed futures and are not thrown, so a caller has one place to handle errors. The
// context is taken by value because it is completed below.
QFuture<QJsonObject> Service::execHere(const QString& legalEntityUuid, const QSharedPointer<ITask>& task,
                                       TaskContext context)
{
    // A legal entity that is not known is an error, never a register without one.
    const LegalEntity entity = m_env ? m_env->legalEntityModel.getByUuid(legalEntityUuid) : LegalEntity();
    if (!entity.isValid())
        return KktPrintingShared::failedFuture<QJsonObject>(
            TextException(tr(KktTexts::KktNotChosen), tr(KktTexts::LegalEntityUnknown)));
    IDevice* device = m_factory.deviceByLegalEntityId(entity.id);
    if (!device)
        return KktPrintingShared::failedFuture<QJsonObject>(VLException(3));
    // Zero means the register has no fiscal user of its own. With current user 4, a register set
    // to 0 or 4 keeps the operator the task came with; one set to 7 gets the name and INN of user
    // 7 written over it. If user 7 is not in the model, nothing is submitted.
    const int fiscalUser = device->fiscalUserId();
    if (fiscalUser != 0 && fiscalUser != m_env->currentUser.value().id) {
        const User user = m_env->userModel.getById(fiscalUser);
        if (!user.isValid())
            return KktPrintingShared::failedFuture<QJsonObject>(KktException(-10));
        task->operatorName = user.fiscalName();
        task->operatorVatin = user.inn;
    }
    // An empty context goes on untouched. One with content is stamped with the register chosen
    // here, replacing whatever family and device the caller had filled in.
    if (!context.isEmpty()) {
        context.family = device->family();
        context.deviceUuid = device->uuid();
    }
    return m_dispatcher.submitForObject(device->uuid(), task, context);
}

QFuture<QList<IDevice::PromiseAnswer>> Service::execByAllKkts(QSharedPointer<ITask> task)
{
    // Every register in turn, as listed now; no thread waits meanwhile.
    return vl::onObjectThread<QList<IDevice::PromiseAnswer>>(
        this,
        [this, task] {
            // The state of the run lives in a shared pointer held by each pending continuation, so
            // it lasts until the final answer. Uuids are kept instead of device pointers because a
            // register may disappear from the list before its turn comes.
            auto run = std::make_shared<AllRegistersRun>();
            run->task = task;
            for (const IDevice* device : m_factory.devices())
                run->uuids << device->uuid();
            run->promise.start();
            QFuture<QList<IDevice::PromiseAnswer>> answers = run->promise.future();
            nextRegister(run);
            return answers;
        },
        TextException(tr(KktTexts::ServiceStopped), {}));
}

// Sends the task to one register and calls itself again from that register's continuation. The
// number of answers is both the progress and the next index: with three registers and one answer
// in, index 1 is next, and at three answers the list is delivered. With no registers the first
// call already finishes with an empty list.
void Service::nextRegister(const std::shared_ptr<AllRegistersRun>& run)
{
    if (run->answers.size() == run->uuids.size()) {
        run->promise.addResult(run->answers);
        run->promise.finish();
        return;
    }
    const QPointer<Service> self(this);
    vl::then(m_dispatcher.submit(run->uuids.at(run->answers.size()), run->task), vl::guiContext(),
        [self, run](QFuture<IDevice::PromiseAnswer> done) {
            try {
                // result() rethrows a failure of the submission, which ends the whole run with
                // that exception and drops the answers gathered so far. A refusal with an
                // errorCode is an ordinary answer here, so the remaining registers still get their
                // turn.
                run->answers.append(done.result());
                // A vanished service cannot submit to the next register; throwing finishes the
                // promise, which would otherwise leave the waiting caller without an outcome.
                if (!self)
                    throw TextException(tr(KktTexts::ServiceStopped), {});
            } catch (...) {
                run->promise.setException(std::current_exception());
                run->promise.finish();
                return;
            }
            self->nextRegister(run);
        });
}

QFuture<IDevice::PromiseAnswer> Service::send(IDevice* device, const QSharedPointer<ITask>& task)
{
    return m_dispatcher.submit(device->uuid(), task);
}

// --- register actions -------------------------------------------------------

void Service::runShiftTask(const QString& uuid, bool open, QJSValue cb)
{
    // Opening and closing share this one path. The flag selects the failure text, the task, the
    // log prefix, the success text and the state name; the order of steps is the same for both.
    const char* notFound = open ? KktTexts::OpenShiftFailed : KktTexts::CloseShiftFailed;
    IDevice* device = m_factory.deviceByUuid(uuid);
    if (!device) {
        vl::callBack(cb, {QJSValue(tr(notFound)), QJSValue(tr(KktTexts::KktNotFound))});
        return;
    }
    const User user = m_env ? m_env->currentUser.value() : User();
    QSharedPointer<ITask> task;
    // The operator is named as on every other document of the register.
    if (open)
        task = QSharedPointer<OpenShiftTask>::create(user.fiscalName(), user.inn);
    else
        task = QSharedPointer<CloseShiftTask>::create(user.fiscalName(), user.inn);
    const char* head = open ? "[KKT] op=openShift status=error msg=" : "[KKT] op=closeShift status=error msg=";
    const char* done = open ? KktTexts::ShiftOpened : KktTexts::ShiftClosed;
    // Both the service and the register can be destroyed before the answer arrives, so each is
    // watched separately and the callback is still answered when either is gone.
    const QPointer<Service> self(this);
    const QPointer<IDevice> target(device);
    const QString state = open ? QStringLiteral("opened") : QStringLiteral("closed");
    vl::answerFailures(vl::then(send(device, task), vl::guiContext(),
                           [self, target, state, cb, done](const IDevice::PromiseAnswer& answer) {
                               // The refusal has to be split off before the state is set: a
                               // register that refuses to close its shift must keep showing the
                               // shift it had.
                               if (answer.errorCode != 0) {
                                   answerCode(cb, answer);
                                   return;
                               }
                               // The register's card shows the shift the answer tells.
                               if (target)
                                   target->setShiftStateName(state);
                               // The reload is started but not waited for, so the callback may run
                               // while the list is still being refreshed.
                               if (self)
                                   self->m_factory.update();
                               vl::callBack(cb, {QJSValue(false), QJSValue(tr(done))});
                           }),
        head, File, pairTo(cb));
}

void Service::closeKktShift(QString uuid, QJSValue cb)
{
    runShiftTask(uuid, false, cb);
}

void Service::openKKtShift(QString uuid, QJSValue cb)
{
    runShiftTask(uuid, true, cb);
}

void Service::xReport(QString uuid, QJSValue cb)
{
    IDevice* device = m_factory.deviceByUuid(uuid);
    if (!device) {
        vl::callBack(cb, {QJSValue(tr(KktTexts::XReportFailed)), QJSValue(tr(KktTexts::KktNotFound))});
        return;
    }
    // The operator is the current user unless the register has a fiscal user that the model knows.
    // An unknown fiscal user leaves the current one in place, whereas execHere() fails the task in
    // that case.
    User user = m_env ? m_env->currentUser.value() : User();
    const User fiscal = m_env && device->fiscalUserId() != 0 ? m_env->userModel.getById(device->fiscalUserId()) : User();
    if (fiscal.isValid() && fiscal.id != user.id)
        user = fiscal;
    const auto printed = vl::then(send(device, QSharedPointer<XReportTask>::create(user.fiscalName(), user.inn)),
        vl::guiContext(), [cb](const IDevice::PromiseAnswer& answer) {
            if (answer.errorCode != 0)
                answerCode(cb, answer);
            else
                vl::callBack(cb, {QJSValue(false)});
        });
    vl::answerFailures(printed, "[KKT] op=xReport status=error msg=", File, pairTo(cb));
}

void Service::ofdDiagnostics(QString uuid, QJSValue cb)
{
    IDevice* device = m_factory.deviceByUuid(uuid);
    if (!device) {
        vl::callBack(cb, {QJSValue(tr(KktTexts::OfdFailed)), QJSValue(tr(KktTexts::KktNotFound))});
        return;
    }
    // This goes straight to the register object and not through the dispatcher, as no task is
    // involved. The result reaches the script as compact JSON text in the second argument, after
    // the false that marks success.
    const auto read = vl::then(device->ofdDiagnostics(), vl::guiContext(), [cb](const QJsonObject& diagnostics) {
        const QString text = QString::fromUtf8(QJsonDocument(diagnostics).toJson(QJsonDocument::Compact));
        vl::callBack(cb, {QJSValue(false), QJSValue(text)});
    });
    vl::answerFailures(read, "[KKT] op=ofdDiagnostics status=error msg=", File, pairTo(cb));
}

// --- clock ------------------------------------------------------------------

void Service::syncDateTime(QString uuid, QJSValue cb)
{
    IDevice* device = m_factory.deviceByUuid(uuid);
    if (!device) {
        vl::callBack(cb, {QJSValue(tr(KktTexts::SyncFailed)), QJSValue(tr(KktTexts::KktNotFound))});
        return;
    }
    const auto synced = vl::then(send(device, QSharedPointer<SyncDataTimeTask>::create()), vl::guiContext(),
        [cb](const IDevice::PromiseAnswer& answer) {
            // Here the title names the register and the register's own text takes the second
            // place, so the pair differs from the one answerCode() gives.
            if (answer.errorCode != 0)
                vl::callBack(
                    cb, {QJSValue(tr(KktTexts::SyncFailedTitle).arg(answer.deviceName)), QJSValue(answer.error)});
            else
                vl::callBack(cb, {QJSValue(false), QJSValue(tr(KktTexts::SyncDone).arg(answer.deviceName))});
        });
    vl::answerFailures(synced, "[KKT] op=syncDateTime status=error msg=", File,
                       [cb](const QString& message, const QString&) {
                           // The fixed advice becomes the first argument and the exception's
                           // message moves to the second; its description is left out.
                           vl::callBack(cb, {QJSValue(tr(KktTexts::SyncFailedCheck)), QJSValue(message)});
                       });
}

// The variant without a script callback, used when the user agrees to the question asked by
// dateTimeIsError(). Its outcome is told by signals: a refusal through error(), a success, a
// missing register or a failed delivery through push().
void Service::syncDateTime(QString uuid)
{
    IDevice* device = m_factory.deviceByUuid(uuid);
    if (!device) {
        emit push(PushType::Error, tr(KktTexts::SyncNoKkt), false);
        return;
    }
    const QPointer<Service> self(this);
    const auto synced = vl::then(send(device, QSharedPointer<SyncDataTimeTask>::create()), vl::guiContext(),
        [self](const IDevice::PromiseAnswer& answer) {
            if (!self)
                return;
            if (answer.errorCode != 0)
                emit self->error(tr(KktTexts::SyncFailedTitle).arg(answer.deviceName), answer.error);
            else
                emit self->push(PushType::Success, tr(KktTexts::SyncDone).arg(answer.deviceName), false);
        });
    vl::answerFailures(synced, "[KKT] op=syncDateTime status=error msg=", File,
                       [self](const QString& message, const QString&) {
                           if (self)
                               emit self->push(PushType::Error, tr(KktTexts::SyncFailedPush).arg(message), false);
                       });
}

void Service::dateTimeIsError(IDevice* device, QDateTime datetime, bool needCloseShift)
{
    Q_UNUSED(datetime)
    if (!device)
        return;
    const QString title = tr(KktTexts::WrongTime).arg(device->name());
    // While the shift has to be closed first, synchronising is not offered at all; the user is
    // only told to close it.
    if (needCloseShift) {
        emit error(title, tr(KktTexts::CloseShiftFirst));
        return;
    }
    // The user may answer much later, so the question keeps the register's uuid and not its
    // pointer; syncDateTime() looks it up again and reports a register that is gone.
    const QPointer<Service> self(this);
    const QString uuid = device->uuid();
    emit request(title, tr(KktTexts::AskSync), [self, uuid](bool agreed) {
        if (agreed && self)
            self->syncDateTime(uuid);
    });
}

void Service::serialNumberChanged(QString kktName, QString oldValue, QString newValue)
{
    emit error(tr(KktTexts::SerialChanged).arg(kktName), tr(KktTexts::SerialOldNew).arg(oldValue, newValue));
}

// --- task journal -------------------------------------------------------------

void Service::onDeviceStartExecute(QString deviceUuid, QString taskUuid, QString taskName, QJsonDocument task)
{
    // A plain relay for callers that address the service. The factory's signals already go to the
    // journal directly, so connecting them to this slot as well would call the journal twice for
    // one execution.
    m_journal.onDeviceStartExecute(deviceUuid, taskUuid, taskName, task);
}

void Service::onDeviceEndExecute(QString deviceUuid, QString taskUuid, QJsonDocument answer, int errorCode,
                                 QString error)
{
    m_journal.onDeviceEndExecute(deviceUuid, taskUuid, answer, errorCode, error);
}

// --- mass operations ----------------------------------------------------------

void Service::massOperation(QString uuid, QJSValue cb)
{
    // A chooser set in m_fileChooser takes the place of the file dialog. The dialog is modal and
    // returns an empty path when the user cancels it.
    const QString path = m_fileChooser ? m_fileChooser()
                                       : QFileDialog::getOpenFileName(nullptr, tr(KktTexts::ChooseFile), QDir::homePath(),
                                                                      tr(KktTexts::FileFilters));
    if (path.isEmpty()) {
        // The user closed the picker: nothing run.
        vl::callBack(cb, {QJSValue(tr(KktTexts::NoFileChosen))});
        return;
    }
    massOperationFile(uuid, path, cb);
}

void Service::massOperationFile(QString uuid, QString path, QJSValue cb)
{
    IDevice* device = m_factory.deviceByUuid(uuid);
    if (!device) {
        vl::callBack(cb, {QJSValue(tr(KktTexts::DeviceNotFound))});
        return;
    }
    // Copied here because the file is parsed on a pool thread, which must not touch the register
    // object.
    const int family = device->family();
    const QPointer<Service> self(this);
    // The file is read on the pool; the tasks are queued here and their
    // answers handled here, so no thread waits for the register.
    vl::onFailed(
        vl::then(QtConcurrent::run([path, family] { return MassOperation::read(path, family); }), vl::guiContext(),
            [self, uuid, cb](const MassOperation::Plan& plan) {
                // A plan with an error ends the operation before any task is submitted, so a file
                // is never carried out halfway for this reason.
                if (!plan.error.isEmpty()) {
                    vl::callBack(cb, {QJSValue(plan.error)});
                    return;
                }
                if (!self)
                    throw TextException(tr(KktTexts::ServiceStopped), {});
                // One record is shared by the continuations of all tasks in the file. They run in
                // the GUI context, one after another, so the counter and the list of lines need no
                // lock.
                auto run = std::make_shared<MassRun>();
                run->cb = cb;
                // Skipped entries are reported, never dropped.
                run->skipped = plan.skipped;
                // The full count is set before the first submission. Counting up inside the loop
                // could let an early answer bring the counter to zero and answer the callback
                // while other tasks were still to be sent.
                run->remaining = int(plan.tasks.size());
                // With nothing to send no continuation would ever count down, so the callback is
                // answered here and the loop below has nothing to do.
                if (run->remaining == 0)
                    finishMassOperation(*run);
                for (const MassOperation::Task& entry : plan.tasks)
                    self->runMassTask(run, uuid, entry.body, entry.index, plan.total);
            }),
        vl::guiContext(), [cb](const AppException& error) { vl::callBack(cb, pairOf(error)); });
}

void Service::runMassTask(const std::shared_ptr<MassRun>& run, const QString& uuid, const QJsonObject& body, int index,
                          int total)
{
    const QPointer<Service> self(this);
    // The continuation takes the future itself and not the answer, so it also runs when the
    // submission failed. That is what lets the counter reach zero in every case.
    vl::then(m_dispatcher.submit(uuid, QSharedPointer<CustomTask>::create(QString(), body)), vl::guiContext(),
        [self, run, index, total](QFuture<IDevice::PromiseAnswer> done) {
            try {
                const IDevice::PromiseAnswer answer = done.result();
                // A refusal is turned into an exception so that it ends up in the same list, in
                // the same form, as a failed delivery. The entry's index goes into the text to let
                // the user find it in the file.
                if (answer.errorCode != 0)
                    throw TextException(answer.error, tr(KktTexts::TaskErrorCode).arg(answer.errorCode).arg(index));
                if (self)
                    emit self->push(PushType::Progress, tr(KktTexts::Progress).arg(index).arg(total), false);
            } catch (const AppException& error) {
                run->lines << QStringLiteral("%1. %2").arg(error.message(), error.description());
            } catch (const KktPrintingShared::AppException& error) {
                run->lines << QStringLiteral("%1. %2").arg(error.message(), error.description());
            } catch (...) {
            }
            // Counted after the handlers, on success and failure alike; the continuation that
            // brings the counter to zero is the last one and answers the callback once for the
            // whole file.
            if (--run->remaining == 0)
                finishMassOperation(*run);
        });
}

void Service::finishMassOperation(const MassRun& run)
{
    // Skipped entries come first, failures after them, one per line. For example, two skipped and
    // one failed give TaskFailed with three lines; two skipped and none failed give false with two
    // lines; neither gives a callback without arguments.
    QString text;
    for (const QStringList* part : {&run.skipped, &run.lines}) {
        for (const QString& line : *part)
            text += line + QLatin1Char('\n');
    }
    if (!run.lines.isEmpty()) {
        vl::callBack(run.cb, {QJSValue(tr(KktTexts::TaskFailed)), QJSValue(text)});
        return;
    }
    // Every task sent succeeded: a success, whatever entries were skipped
    // unsent (they are told as the success's text).
    if (text.isEmpty())
        vl::callBack(run.cb);
    else
        vl::callBack(run.cb, {QJSValue(false), QJSValue(text)});
}

// --- repetition ---------------------------------------------------------------

void Service::repeatTaskByUuid(QString uuid, QJSValue cb)
{
    // Without a model the record is a default one, whose empty uuid leads to the same "not found"
    // answer as an unknown row.
    const KktTask record = m_kktTaskModel ? m_kktTaskModel->getByUuid(uuid) : KktTask();
    if (record.uuid.isEmpty()) {
        vl::callBack(cb, {QJSValue(tr(KktTexts::TaskNotFound))});
        return;
    }
    // The model is captured by itself, so the continuation does not depend on the service. It is
    // updated before the callback runs, for the script to find the list already asked to refresh.
    KktTaskModel* tasks = m_kktTaskModel;
    const auto repeated = vl::then(repeatTask(record.kkt_uuid, record.uuid, record), vl::guiContext(), [tasks, cb] {
        if (tasks)
            tasks->update(QString());
        vl::callBack(cb, {QJSValue(false)});
    });
    vl::answerFailures(repeated, "[KKT] op=repeatTask status=error msg=", File,
                       [cb](const QString& message, const QString&) {
                           vl::callBack(cb, {QJSValue(tr(KktTexts::RepeatFailed)), QJSValue(message)});
                       });
}

// The common ending of cancelQueuedTask(), resolveCheck() and settleCheck(): update the task list
// and answer false, or answer the given text with the failure's message. The text pointers are
// used only when the future finishes, so callers must pass constants that live as long as the
// program.
void Service::answerDecision(const QFuture<void>& decided, const char* logPrefix, const char* failed, QJSValue cb)
{
    KktTaskModel* tasks = m_kktTaskModel;
    const auto answered = vl::then(decided, vl::guiContext(), [tasks, cb] {
        if (tasks)
            tasks->update(QString());
        vl::callBack(cb, {QJSValue(false)});
    });
    vl::answerFailures(answered, logPrefix, File, [cb, failed](const QString& message, const QString&) {
        vl::callBack(cb, {QJSValue(tr(failed)), QJSValue(message)});
    });
}

void Service::cancelQueuedTask(QString entryUuid, QString reason, QJSValue cb)
{
    // The id of the user who takes the decision goes along with the reason; it is 0 when there is
    // no environment.
    const int userId = m_env ? m_env->currentUser.value().id : 0;
    answerDecision(m_dispatcher.cancel(entryUuid, reason, userId), "[KKT] op=cancelQueuedTask status=error msg=",
                   KktTexts::CancelFailed, cb);
}

// Works in stages: the register is found on the service's thread, the journal row and its receipt
// are examined on the pool, and what may have changed meanwhile is tested again in the GUI context
// right before submission. An exception in one stage skips the rest and becomes the result.
// kktName is used as the register's uuid, and an invalid task yields a finished future with
// nothing sent.
QFuture<void> Service::repeatTask(QString kktName, QString uuid, KktTask task)
{
    Q_UNUSED(uuid)
    if (!task.isValid())
        return QtFuture::makeReadyFuture();
    return vl::onObjectThread<void>(
        this,
        [this, kktName, task]() -> QFuture<void> {
            IDevice* device = m_factory.deviceByUuid(kktName);
            if (!device) {
                VL_LOG_WARNING("[KKT] op=repeatTask status=error reason=device-not-found device=", kktName);
                return KktPrintingShared::failedFuture<void>(TextException(tr(KktTexts::DeviceNotFound), {}));
            }
            const QString journalUuid = task.uuid;
            // A repetition of this run still under way (its queue row may not
            // be in the store yet).
            if (m_dispatcher.repetitionBusy(journalUuid))
                return KktPrintingShared::failedFuture<void>(TextException(tr(KktTexts::AlreadyRepeating), {}));
            // The uuid and family are copied because the later stages run after this call has
            // returned, when the device pointer may no longer be valid.
            const QString deviceUuid = device->uuid();
            const int family = device->family();
            // The row as stored now: the list the screen shows may be older,
            // and the row may have come from another terminal or the cloud.
            // A repetition whose outcome is not known (also one an earlier
            // run left) keeps every further one off until it is resolved.
            struct Stored
            {
                QString body;
                TaskContext receipt;
                // Stays Free for a row that names no receipt, since the state is looked up only
                // when there is a receipt uuid.
                TaskDispatcher::ReceiptState state = TaskDispatcher::ReceiptState::Free;
            };
            QFuture<void> sent = vl::then(
                vl::unwrap(vl::then(QtConcurrent::run([journalUuid]() {
                    QSqlQuery query = AsyncSQLQuery::execHere(
                        QStringLiteral("SELECT is_completed, body, COALESCE(error_code, 0), COALESCE(name, '') "
                                       "FROM kkt_task WHERE uuid = ?"),
                        {journalUuid});
                    if (!query.next())
                        throw TextException(tr(KktTexts::TaskNotFound), {});
                    // The columns are taken out before finish(), after which the query no longer
                    // gives access to the row.
                    const bool completed = query.value(0).toBool();
                    Stored stored{query.value(1).toString(), {}};
                    const int code = query.value(2).toInt();
                    const QString name = query.value(3).toString();
                    query.finish();
                    QSqlQuery link = AsyncSQLQuery::execHere(
                        QStringLiteral("SELECT context FROM kkt_task_receipt WHERE journal_uuid = ?"), {journalUuid});
                    // A missing link row is normal for a task that belongs to no receipt: the
                    // context then stays empty. Only a link whose text cannot be parsed fills this
                    // string and stops the repetition.
                    QString unreadable;
                    if (link.next())
                        stored.receipt = TaskContext::fromText(link.value(0).toString().toUtf8(), &unreadable);
                    link.finish();
                    // What the failed sale carried cannot be read: repeated
                    // blind it could store nothing of its receipt.
                    if (!unreadable.isEmpty())
                        throw TextException(tr(KktTexts::ContextUnreadable).arg(unreadable), {});
                    // A sale whose outcome is not known (its run ended without
                    // the register's answer) may be on the register: it is
                    // checked there, never sent again as it stands.
                    const bool unknown = UnknownSale::is(name, completed, code);
                    // A receipt's sale whose row names no receipt (a row of
                    // another terminal, or of a store older than the links):
                    // sent again it would neither be checked against the
                    // receipt's record nor store one, and could make a second
                    // document. Sold again from its order it is.
                    if (!completed && !stored.receipt.isSale() && UnknownSale::taskNames().contains(name))
                        throw TextException(tr(unknown ? KktTexts::NeedsCheckRefused : KktTexts::RepeatSaleUnlinked),
                                            {});
                    // A receipt registered meanwhile (its record may also
                    // have come from another terminal), or handed to the
                    // register by another task whose outcome is not stored:
                    // a repetition would make a second document.
                    const QString receiptUuid = stored.receipt.receiptUuid;
                    if (!receiptUuid.isEmpty()) {
                        const QString named = TaskDispatcher::receiptText(stored.receipt);
                        stored.state = TaskDispatcher::storedReceiptState(receiptUuid);
                        // Tested ahead of sellRefusal() so that a receipt already registered gets
                        // the text written for repetitions and not the general refusal.
                        if (stored.state == TaskDispatcher::ReceiptState::Fiscalised)
                            throw TextException(tr(KktTexts::RepeatReceiptStored).arg(named), {});
                        const QString refused = TaskDispatcher::sellRefusal(stored.state, named);
                        if (!refused.isEmpty())
                            throw TextException(refused, {});
                    }
                    // Placed after the receipt's tests, so for a completed sale the message about
                    // the receipt, which says more, comes first.
                    if (completed)
                        throw TextException(tr(KktTexts::AlreadyCompleted), {});
                    if (code == TaskDispatcher::NeedsCheckCode || unknown)
                        throw TextException(tr(KktTexts::NeedsCheckRefused), {});
                    if (code == TaskDispatcher::SentAgainCode)
                        throw TextException(tr(KktTexts::RepetitionSentAgain), {});
                    // A queue entry can point to the journal row in its own column or inside its
                    // JSON context, so the same uuid is bound twice and a match on either side
                    // counts as a repetition under way.
                    QSqlQuery pending = AsyncSQLQuery::execHere(
                        QStringLiteral("SELECT COUNT(*) FROM kkt_task_queue WHERE journal_uuid = ? "
                                       "OR json_extract(context, '$.journal_uuid') = ?"),
                        {journalUuid, journalUuid});
                    const bool underWay = pending.next() && pending.value(0).toInt() > 0;
                    pending.finish();
                    if (underWay)
                        throw TextException(tr(KktTexts::RepetitionPending), {});
                    return stored;
                }),
                    vl::guiContext(),
                    [self = QPointer<Service>(this), journalUuid, deviceUuid, family](const Stored& stored) {
                        // Text that is not a JSON object parses to an empty object, so the check
                        // below is what decides on it. The check is made on the converted body,
                        // because that is the one to be sent.
                        const QJsonObject body =
                            TaskBodyCheck::fromJournal(family, QJsonDocument::fromJson(stored.body.toUtf8()).object());
                        const QString refused = TaskBodyCheck::check(family, body);
                        if (!refused.isEmpty())
                            throw TextException(refused, {});
                        if (!self)
                            throw TextException(tr(KktTexts::ServiceStopped), {});
                        // Asked a second time because another repetition may have been submitted
                        // while the store was being read on the pool. From here to submit()
                        // control does not return to the event loop, so no other call on this
                        // thread can slip in between.
                        if (self->m_dispatcher.repetitionBusy(journalUuid))
                            throw TextException(tr(KktTexts::AlreadyRepeating), {});
                        const QString receiptUuid = stored.receipt.receiptUuid;
                        // The state read from the store is handed to the dispatcher, which may
                        // know of a newer one from tasks of this run. Without a receipt there is
                        // nothing to ask and the text stays empty.
                        const QString pending =
                            receiptUuid.isEmpty()
                                ? QString()
                                : TaskDispatcher::sellRefusal(self->m_dispatcher.receiptState(receiptUuid, stored.state),
                                                              TaskDispatcher::receiptText(stored.receipt));
                        if (!pending.isEmpty())
                            throw TextException(pending, {});
                        // A receipt's repetition stores the receipt's fiscal
                        // data too, as its sale would have.
                        TaskContext context = stored.receipt;
                        // What the failed run learnt is not this one's.
                        context.docBefore = -1;
                        context.runJournalUuid.clear();
                        // The repetition's journal row first, then the
                        // receipt's own handlers (once each).
                        QStringList handlers{RepeatHandler};
                        // For a sale with the handlers "a", "repeat", "a" the result is "repeat",
                        // "a": the order is kept and duplicates are dropped. Any other task gets
                        // the repeat handler alone, whatever its context listed.
                        if (context.isSale()) {
                            for (const QString& name : std::as_const(context.handlers)) {
                                if (!handlers.contains(name))
                                    handlers << name;
                            }
                        }
                        context.handlers = handlers;
                        context.handlersListed = true;
                        // storeRepetition() finds the row to complete by this uuid.
                        context.repeatedJournalUuid = journalUuid;
                        context.family = family;
                        context.deviceUuid = deviceUuid;
                        return self->m_dispatcher.submit(
                            deviceUuid, QSharedPointer<CustomTask>::create(QString(), body), context);
                    })),
                [](const IDevice::PromiseAnswer& answer) {
                    // The refusal becomes a failed future here, so that callers such as
                    // repeatTaskByUuid() see success only when the register has carried out the
                    // task.
                    if (answer.errorCode != 0)
                        throw TextException(answer.error, QString());
                });
            return sent;
        },
        TextException(tr(KktTexts::ServiceStopped), {}));
}

// Called with the answer to a repetition and writes only through the batch it is given, so its
// changes belong with whatever else that batch stores. It reads everything it needs from the
// context and the store, not from a service object. Each path returns an empty list.
QStringList Service::storeRepetition(JournalWriter::Batch& batch, const TaskContext& context,
                                     const IDevice::PromiseAnswer& answer)
{
    // A refused repetition leaves the journal row and its receipt link as they were, so the task
    // can be repeated again later.
    if (answer.errorCode != 0)
        return {};
    const QString journalUuid = context.repeatedJournalUuid;
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    std::optional<KktTask> stored =
        batch.readOne<KktTask>(QStringLiteral("SELECT * FROM kkt_task WHERE uuid = ?"), {journalUuid});
    // The row may have been deleted since the repetition was sent; there is then nothing to
    // complete.
    if (!stored)
        return {};
    KktTask& record = *stored;
    // The row is completed by this repetition: its answer, its error gone,
    // and the times of the change, so that the other terminals and the cloud
    // take it.
    record.answer = QString::fromUtf8(answer.answer.toJson(QJsonDocument::Compact));
    record.is_completed = true;
    record.error_code = 0;
    record.error_message.clear();
    record.completed_at = now;
    record.updated_at = now;
    // Names the columns assigned above, as strings, for the record to know what changed. A further
    // column set here has to be added to the list by its exact name.
    for (const char* field : {"answer", "is_completed", "error_code", "error_message", "completed_at"})
        record.markChanged(field);
    batch.insertWithOutbox(record);
    // The link served to rebuild the context of a repetition. repeatTask() turns a completed row
    // away, so it is not needed for this row any more.
    batch.write(QStringLiteral("DELETE FROM kkt_task_receipt WHERE journal_uuid = ?"), {journalUuid});
    return {};
}

void Service::resolveCheck(QString entryUuid, QString reason, QJSValue cb)
{
    // Resolves the check without saying whether a document was made; settleCheck() is the variant
    // that passes such a finding on.
    const int userId = m_env ? m_env->currentUser.value().id : 0;
    answerDecision(m_dispatcher.resolveCheck(entryUuid, reason, userId), "[KKT] op=resolveCheck status=error msg=",
                   KktTexts::CheckNotFound, cb);
}

void Service::settleCheck(QString rowUuid, bool documentMade, QString reason, QJSValue cb)
{
    const int userId = m_env ? m_env->currentUser.value().id : 0;
    const auto finding =
        documentMade ? TaskDispatcher::CheckFinding::DocumentMade : TaskDispatcher::CheckFinding::NoDocument;
    // The task manager's row of a sale whose outcome is not known, which no
    // queue row stands for, is checked on its journal row alone.
    const KktTask row = m_kktTaskModel ? m_kktTaskModel->getByUuid(rowUuid) : KktTask();
    // The row's name, completion and error code decide the route: a sale of unknown outcome is
    // settled on its journal row, everything else goes through the dispatcher's checks. The
    // finding and the reason are handed over in both cases, so the user's decision is recorded
    // alike.
    const QFuture<void> decided = UnknownSale::is(row.name, row.is_completed, row.error_code)
                                      ? m_dispatcher.settleUnknownSale(rowUuid, reason, userId, finding)
                                      : m_dispatcher.resolveCheck(rowUuid, reason, userId, finding);
    answerDecision(decided, "[KKT] op=settleCheck status=error msg=", KktTexts::CheckNotFound, cb);
}

// --- register settings ----------------------------------------------------------

void Service::edit(QString uuid, QJSValue cb)
{
    IDevice* device = m_factory.deviceByUuid(uuid);
    if (!device) {
        vl::callBack(cb, {QJSValue(tr(KktTexts::DeviceNotFound))});
        return;
    }
    // The form is filled before the callback runs, so the screen can open on values that are
    // already there.
    m_settings.load(device);
    vl::callBack(cb);
}

void Service::add()
{
    m_settings.load();
}

// Stores the form and, if asked, prints a test document on the stored register. No callback
// arguments mean stored without a check; false with a text means the check passed; false, a text
// and true mean stored, but the check failed or could not be run. An error text in first place
// tells of a rejected form or an exception.
void Service::save(bool needCheck, QJSValue cb)
{
    // A check not answered yet is no longer the one "Отмена" ends.
    endCheck();
    if (!m_settings.validate(m_factory.devices())) {
        // The form keeps its error texts; the screen learns that nothing was stored.
        vl::callBack(cb, {QJSValue(tr(KktTexts::SaveFailed)), QJSValue(vl::formProblems(m_settings))});
        return;
    }
    QJsonObject settings = m_settings.toJson();
    settings.insert(QStringLiteral("is_mock"), m_env ? m_env->useMockMode.value() : false);
    QString uuid = settings.value(QStringLiteral("uuid")).toString();
    // Both numbers are remembered to be compared when the row is stored: the turn shows whether
    // the check is still wanted, the load number whether the form on screen is still the one being
    // saved.
    const int turn = m_checkTurn.take(needCheck);
    const int form = m_settings.loadNumber();
    // The continuation of upsert() is not told the uuid of a new register, so the known ones are
    // noted beforehand. If the list was A and B and holds A, B and C afterwards, C is the new one.
    QSet<QString> before;
    for (const IDevice* device : m_factory.devices())
        before.insert(device->uuid());
    const QPointer<Service> self(this);
    // Two handlers are nested because the exceptions come from two separate families, and each
    // handler takes only its own. The pair is repeated around the test print, whose future is not
    // part of this chain.
    vl::onFailed(
        vl::onFailed(
            vl::then(m_factory.upsert(settings), vl::guiContext(),
                [self, needCheck, cb, uuid, before, turn, form]() {
                    if (!self) {
                        vl::callBack(cb);
                        return;
                    }
                    KktFactory& registers = self->m_factory;
                    IDevice* stored = uuid.isEmpty() ? nullptr : registers.deviceByUuid(uuid);
                    for (int row = 0; !stored && row < registers.count(); ++row) {
                        if (!before.contains(registers.deviceAt(row)->uuid()))
                            stored = registers.deviceAt(row);
                    }
                    // A new register is stored: the form still on screen for
                    // it (whatever becomes of the check) is now its edit.
                    if (stored && uuid.isEmpty() && self->m_settings.loadNumber() == form)
                        self->m_settings.adoptStored(stored->uuid());
                    // Stored; the check was not asked for, or was given up
                    // ("Отмена", a later save) while the row was stored.
                    if (!needCheck || !self->m_checkTurn.isDue(turn)) {
                        vl::callBack(cb);
                        return;
                    }
                    // The row was stored but no register for it appeared in the list, so there is
                    // nothing to print on; the script still learns that saving worked.
                    if (!stored) {
                        vl::callBack(cb, {QJSValue(false), QJSValue(tr(KktTexts::CheckNotRun)), QJSValue(true)});
                        return;
                    }
                    auto document = QSharedPointer<Printing::PrintTestDocument>::create(self->m_env);
                    // The document has to be complete before the print task takes it, so this
                    // thread waits for it here.
                    document->init().waitForFinished();
                    const QSharedPointer<ITask> check = QSharedPointer<PrintTask>::create(document, 256, true);
                    // Both are noted before the task is sent, so that cancelCheck() can reach the
                    // check from the moment it is under way.
                    self->m_checked = stored;
                    self->m_checkTask = check;
                    vl::onFailed(
                        vl::onFailed(
                            vl::then(self->send(stored, check),
                                vl::guiContext(),
                                [self, cb, check](const IDevice::PromiseAnswer& answer) {
                                    // A later save may have started its own check by now.
                                    // Comparing the task makes an old answer clear only its own
                                    // entry and leave the newer one cancellable.
                                    if (self && self->m_checkTask == check)
                                        self->endCheck();
                                    // Stored either way; the answer says what the check found.
                                    if (answer.errorCode != 0)
                                        vl::callBack(cb,
                                            {QJSValue(false),
                                                QJSValue(
                                                    tr(KktTexts::CheckFailed).arg(answer.error).arg(answer.errorCode)),
                                                QJSValue(true)});
                                    else
                                        vl::callBack(cb, {QJSValue(false), QJSValue(tr(KktTexts::CheckPassed))});
                                }),
                            vl::guiContext(), [cb](const AppException& failure) { vl::callBack(cb, pairOf(failure)); }),
                        vl::guiContext(),
                        [cb](const KktPrintingShared::AppException& failure) { vl::callBack(cb, pairOf(failure)); });
                }),
            vl::guiContext(), [cb](const AppException& failure) { vl::callBack(cb, pairOf(failure)); }),
        vl::guiContext(), [cb](const KktPrintingShared::AppException& failure) { vl::callBack(cb, pairOf(failure)); });
}

// Covers a check in any phase. Ending the turn stops one whose register is still being stored: the
// continuation in save() then answers without printing. Giving the task up and breaking the
// connection end one already sent.
void Service::cancelCheck()
{
    // Copied first because endCheck() clears both members; the local shared pointer also keeps the
    // task alive for the two calls that follow.
    const QPointer<IDevice> checked = m_checked;
    const QSharedPointer<ITask> task = m_checkTask;
    m_checkTurn.end();
    endCheck();
    // Not delivered again either: the register is free at once.
    m_dispatcher.giveUp(task);
    // The task is named here so that the register knows which work is meant, while cancelAction()
    // passes none.
    if (checked)
        checked->cancelConnection(task.data());
}

void Service::cancelAction(QString uuid)
{
    // An unknown uuid is ignored without any message.
    if (IDevice* device = m_factory.deviceByUuid(uuid))
        device->cancelConnection();
}

void Service::endCheck()
{
    // Only forgets the check; it stops nothing on the register. Its callers are save(),
    // cancelCheck() and the answer of the check itself.
    m_checked = nullptr;
    m_checkTask.reset();
}

void Service::remove(QString uuid, QJSValue cb)
{
    // The script hears of success only after the factory has finished removing the register; a
    // failure brings the message and description instead.
    vl::answerFailures(
        vl::then(m_factory.remove(uuid), vl::guiContext(), [cb] { vl::callBack(cb, {QJSValue(false)}); }),
        "[KKT] op=remove status=error msg=", File, pairTo(cb));
}

} // namespace Kkt
