/*
 * Carries out the tasks of a Mitsu register: a task becomes text commands, sent one after another
 * over TCP or a serial line, and ends in one answer. run() hands the commands to executeCommand()
 * and runNext(), which stop at the first failure and note in shared fields what was answered
 * before it and how it failed. The task methods judge from these fields whether a document was
 * made, so one task at a time may be executing. The status poll feeds fixed service tasks to the
 * handlers at the end, which update the device's stored state.
 */
#include "devices/makers/mitsu/mitsukktdevice.h"

#include "devices/kkt/answercodes.h"
#include "devices/kkt/lastdocument.h"
#include "devices/kkt/registernumbers.h"
#include "devices/kkt/tasks/customtask.h"
#include "devices/kkt/tasks/lastdocumenttask.h"
#include "devices/kkt/tasks/markingaccepttask.h"
#include "devices/makers/mitsu/mitsuanswerparser.h"
#include "devices/makers/mitsu/mitsucomdriver.h"
#include "devices/makers/mitsu/mitsucommands.h"
#include "devices/makers/mitsu/mitsuerrortext.h"
#include "devices/makers/mitsu/mitsutcpdriver.h"
#include "devices/shared/continuation.h"
#include "devices/shared/rowuuid.h"

#include <QDebug>
#include <QJsonObject>
#include <QPointer>

namespace Mitsu {

namespace {

constexpr int MarkingCheckTasks = Kkt::MarkingCheck;
// setStartItems() also recognises a cancelling batch by comparing with this exact text, so every
// cancellation must be built from this constant.
const QByteArray CancelReceiptText = QByteArrayLiteral("<DO CHECK='CANCEL'/>");

// The body holds the command under "xml", the same key under which answers carry their text.
QSharedPointer<Kkt::ITask> serviceTask(const char* command)
{
    return QSharedPointer<Kkt::CustomTask>::create(QString(), QJsonObject{{QStringLiteral("xml"), QString::fromLatin1(command)}});
}

// A number setting: a number, or a text of a decimal number (0 when the text
// is not one); the default when the key is missing.
int numberSetting(const QJsonObject& settings, const char* name, int fallback)
{
    const QJsonValue value = settings.value(QLatin1String(name));
    // A JSON number that is not a whole one, such as 9600.5, also gives the default, because
    // toInt() returns it then.
    if (value.isDouble())
        return value.toInt(fallback);
    if (value.isString())
        return number(value.toString().trimmed());
    return fallback;
}

QString answerText(const QJsonDocument& answer)
{
    // Undoes the doubling that mergeAnswers() applies: STATE=''1'' becomes STATE='1' again before
    // a handler looks for its attributes.
    return answer.object().value(QStringLiteral("xml")).toString().replace(QLatin1String("''"), QLatin1String("'"));
}

bool containsAll(const QString& text, std::initializer_list<const char*> markers)
{
    for (const char* marker : markers) {
        if (!text.contains(QLatin1String(marker)))
            return false;
    }
    return true;
}

// The register's error when no document is open.
constexpr int NoOpenDocument = 37;

QJsonDocument xmlDocument(const QString& text)
{
    return QJsonDocument(QJsonObject{{QStringLiteral("xml"), text}});
}

} // namespace

// The service tasks are created once and kept, because the same objects are registered with their
// handlers here and returned by serviceTasks(); a new service task has to be added in both places.
// The driver gets this object as its parent and is deleted with it.
KktDevice::KktDevice(const QJsonObject& settings, QObject* parent)
    : Kkt::IDevice(settings, Kkt::Family::Mitsu, parent),
      m_dateTimeTask(serviceTask("<GET DATE='?' TIME='?' />")),
      m_versionTask(serviceTask("<GET VER='?' />")),
      m_deviceTask(serviceTask("<GET DEV='?' />")),
      m_fnInfoTask(serviceTask("<GET INFO='F'/>")),
      m_registrationTask(serviceTask("<GET REG='?'/>")),
      m_shiftStateTask(serviceTask("<GET INFO='0'/>")),
      m_ofdInfoTask(serviceTask("<GET INFO='O'/>")),
      m_documentStateTask(serviceTask("<GET DOC='0'/>")),
      m_taxationNames{{QStringLiteral("0"), QStringLiteral("osn")},
                      {QStringLiteral("1"), QStringLiteral("usn_income")},
                      {QStringLiteral("2"), QStringLiteral("usn_income_outcome")},
                      {QStringLiteral("4"), QStringLiteral("esn")},
                      {QStringLiteral("5"), QStringLiteral("patent")}}
{
    if (settings.value(QStringLiteral("interface")).toString() == QLatin1String("tcp/ip")) {
        // A port no TCP connection has is refused by name, never cut to one
        // that may be another device's (70000 would dial 4464).
        int port = numberSetting(settings, "ip_port", 32040);
        if (port < 0 || port > 65535) {
            // Kept for kktConnect() to report, since nobody can be connected to this object's
            // signals while it is being constructed.
            m_settingsError = tr("Неверный порт ККТ (настройка ip_port): %1; допустимы числа от 1 до 65535").arg(port);
            port = 0;
        }
        m_driver = new TcpDriver(settings.value(QStringLiteral("ip")).toString(), port, this);
    } else {
        m_driver = new ComDriver(settings.value(QStringLiteral("com_file")).toString(),
                                 numberSetting(settings, "baud_rate", 115200), this);
        // Decides later whether a successful cancellation settles a document in doubt; over TCP
        // this stays unset and it does not.
        m_serialLine = true;
    }
    // A zero or negative setting becomes 1 ms, so the timer never gets a negative interval.
    m_driver->setAnswerTimeout(qMax(1, numberSetting(settings, "answer_timeout_ms", 20000)));
    const QJsonValue zone = settings.value(QStringLiteral("time_zone"));
    // Only a whole JSON number is taken. For 2.5, toInt() gives 0, the comparison fails and zone 1
    // is used; a text such as "3" or a missing key gives 1 as well.
    m_timeZone = QString::number(zone.isDouble() && zone.toDouble() == double(zone.toInt()) ? zone.toInt() : 1);
    setConstConnection(false);
    connect(m_driver, &IDriver::kktConnectedChanged, this, &KktDevice::onKktConnectedChanged);
    // A reconnection of a register that is still known as connected changes
    // no state, but answers a waiting connect.
    connect(m_driver, &IDriver::connected, this, [this] {
        if (m_pendingConnect)
            onKktConnectedChanged(true);
    });
    addHandler(m_dateTimeTask, &KktDevice::onDateTime);
    addHandler(m_versionTask, &KktDevice::onVersion);
    addHandler(m_shiftStateTask, &KktDevice::onShiftState);
    addHandler(m_deviceTask, &KktDevice::onDevice);
    addHandler(m_fnInfoTask, &KktDevice::onFnInfo);
    addHandler(m_registrationTask, &KktDevice::onRegistration);
    addHandler(m_documentStateTask, &KktDevice::onDocumentState);
    addHandler(m_ofdInfoTask, &KktDevice::onOfdInfo);
}

KktDevice::~KktDevice()
{
    // A connect still waiting ends with false (its promise's fallback).
    m_pendingConnect.reset();
}

void KktDevice::addHandler(const QSharedPointer<Kkt::ITask>& task, void (KktDevice::*handler)(const QString&))
{
    // Handlers get plain text with single apostrophes; the error code of the answer is not passed
    // on, so a handler has to judge the text itself.
    addServiceHandler(task, [this, handler](const QJsonDocument& answer) { (this->*handler)(answerText(answer)); });
}

QSharedPointer<Kkt::ITask> KktDevice::statusTask()
{
    return m_shiftStateTask;
}

QList<QSharedPointer<Kkt::ITask>> KktDevice::serviceTasks()
{
    return {m_dateTimeTask,     m_deviceTask,    m_versionTask,       m_fnInfoTask,
            m_registrationTask, m_shiftStateTask, m_documentStateTask, m_ofdInfoTask};
}

QFuture<QJsonObject> KktDevice::ofdDiagnostics()
{
    return QtFuture::makeReadyFuture(QJsonObject());
}

// Starts a connection without waiting for it. The result arrives in onKktConnectedChanged(), which
// finishes the waiting promise, either from a change of state or from the connected signal handled
// in the constructor.
QFuture<bool> KktDevice::kktConnect()
{
    if (m_driver->isEmpty()) {
        const QString message = m_settingsError.isEmpty() ? tr("ККТ не готов, возможно не заданы настройки")
                                                          : m_settingsError;
        emit error(message);
        qCritical().noquote() << Q_FUNC_INFO << message;
        return QtFuture::makeReadyFuture(false);
    }
    if (m_driver->isConnected())
        return QtFuture::makeReadyFuture(true);
    // A second call while one waits shares its outcome.
    if (m_pendingConnect)
        return m_pendingConnect->future();
    m_pendingConnect = std::make_shared<KktPrintingShared::SurePromise<bool>>(false);
    // Taken before connectKkt(): a driver that reports its result at once makes
    // onKktConnectedChanged() empty m_pendingConnect, and reading the future from it afterwards
    // would go through a null pointer.
    const QFuture<bool> future = m_pendingConnect->future();
    m_driver->connectKkt();
    return future;
}

QFuture<bool> KktDevice::kktDisconnect()
{
    m_driver->disconnectKkt();
    // Ready at once, without waiting for the link to close; the change of state comes through
    // onKktConnectedChanged().
    return QtFuture::makeReadyFuture(true);
}

void KktDevice::abortConnection()
{
    m_driver->disconnectKkt();
}

void KktDevice::onKktConnectedChanged(bool connected)
{
    // The member is emptied before the promise finishes, so a continuation that calls kktConnect()
    // again starts a new attempt and does not join the finished one.
    if (const auto pending = std::exchange(m_pendingConnect, nullptr))
        pending->finish(connected);
    setKktConnected(connected);
}

// ---- command exchange

QFuture<QList<KktDevice::MitsuAnswer>> KktDevice::executeCommand(QQueue<QByteArray> commands, QList<MitsuAnswer> answers)
{
    // If the chain is dropped before its end, the future still finishes, with this single failure
    // as the list.
    auto promise = std::make_shared<ListPromise>(AnswerList{MitsuAnswer{QString(), 1, tr("Связь с кассой прервана")}});
    runNext(promise, std::move(commands), std::move(answers));
    return promise->future();
}

// Sends the head, and on success moves its answer to the list and calls itself with the shorter
// queue. The promise gets either the answers of all commands or, after a failure, a list with the
// failed answer alone. If the second of three commands fails, the caller receives one answer, and
// m_answersBeforeFailure holds the first.
void KktDevice::runNext(const std::shared_ptr<ListPromise>& promise, QQueue<QByteArray> commands, AnswerList answers)
{
    if (commands.isEmpty()) {
        promise->finish(answers);
        return;
    }
    QPointer<KktDevice> self(this);
    vl::then(m_driver->sendCommand(commands.head()), [self, promise, commands, answers](MitsuAnswer answer) mutable {
        if (answer.errorCode != 0) {
            if (self) {
                // The number of answers kept here equals the index of the failed command, which
                // executeStandardTask() compares with the index of the command that makes the
                // document.
                self->m_answersBeforeFailure = answers;
                self->m_failedOnLink = answer.error != IDriver::RegisterError;
                self->m_failedUnsent = answer.unsent;
            }
            // The register's own error gets its text; a failed link keeps its own.
            if (answer.error == IDriver::RegisterError)
                answer.error = errorText(answer.errorCode);
            promise->finish({answer});
            return;
        }
        // With the device gone the rest is not sent; letting go of the promise ends the future
        // with its fallback.
        if (!self)
            return;
        answers.append(answer);
        commands.dequeue();
        self->runNext(promise, std::move(commands), std::move(answers));
    });
}

QString KktDevice::commandsText(const QList<QByteArray>& commands)
{
    QString text;
    for (const QByteArray& command : commands)
        text += QString::fromUtf8(command);
    // Apostrophes are doubled as in mergeAnswers(), so commands and answers are announced in the
    // same form.
    return text.replace(QLatin1String("'"), QLatin1String("''"));
}

// Joins the texts with a space after each and doubles their apostrophes: <OK/> and <OK A='1'/>
// become "<OK/> <OK A=''1''/> ". With several failures the last code wins while the error texts
// add up. An empty list gives an empty text with code 0.
KktDevice::MitsuAnswer KktDevice::mergeAnswers(const QList<MitsuAnswer>& answers)
{
    MitsuAnswer merged;
    for (const MitsuAnswer& answer : answers) {
        merged.answer += answer.answer + QLatin1Char(' ');
        if (answer.errorCode != 0) {
            merged.errorCode = answer.errorCode;
            // This trailing space is why notDelivered() and unknownOutcome() trim the error text.
            merged.error += answer.error + QLatin1Char(' ');
        }
    }
    merged.answer.replace(QLatin1String("'"), QLatin1String("''"));
    return merged;
}

// ---- task execution

void KktDevice::run(const QList<QByteArray>& commands, Step then)
{
    // The continuation is skipped once the device is destroyed, so the steps passed to run() may
    // capture this.
    QPointer<KktDevice> self(this);
    QQueue<QByteArray> queue;
    queue.append(commands);
    vl::then(executeCommand(std::move(queue), {}), [self, then](const AnswerList& answers) {
        if (self)
            then(answers);
    });
}

// The step id ties this announcement to the announceEnd() of the same commands, so both must be
// given the same one.
void KktDevice::announceStart(const QString& step, const QString& name, const QList<QByteArray>& commands)
{
    emit taskStartExecute(step, name, xmlDocument(commandsText(commands)));
}

void KktDevice::announceEnd(const QString& step, const MitsuAnswer& merged)
{
    emit taskEndExecute(step, xmlDocument(merged.answer), merged.errorCode, merged.error);
}

void KktDevice::answer(const QSharedPointer<Kkt::ITask>& task, const MitsuAnswer& merged)
{
    // Cleared before the signal, so a receiver that reacts by giving the next task finds the
    // device free.
    setBusy(false);
    emit _taskExecuted(task, xmlDocument(merged.answer), merged.errorCode, merged.error);
}

void KktDevice::taskExecute(const QSharedPointer<Kkt::ITask>& task)
{
    // Each branch must end in answer(), or in the reply of readLastDocument(), since these clear
    // the busy state again.
    setBusy(true);
    switch (task->type) {
    case MarkingCheckTasks:
        executeCheckKmTask(task);
        break;
    case Kkt::MarkingAccept:
        executeAcceptKm(task);
        break;
    case Kkt::LastDocumentQuery:
        readLastDocument(task);
        break;
    default:
        executeStandardTask(task);
        break;
    }
}

// Runs the task's commands and then chooses between three endings: the document was made, it was
// not made, or nobody can tell. A task that opened a document and failed before it was known to be
// made first goes through a cancellation.
void KktDevice::executeStandardTask(const QSharedPointer<Kkt::ITask>& task)
{
    const QList<QByteArray> commands = m_members.taskCommands(task);
    const QString step = KktPrintingShared::newRowUuid();
    if (task->journaled)
        announceStart(step, task->name(), commands);
    // runNext() writes these fields only when a command fails, so what an earlier task left must
    // be cleared before the chain starts.
    m_answersBeforeFailure.clear();
    m_failedOnLink = false;
    m_failedUnsent = false;
    if (KktDeviceMembers::opensDocument(commands))
        ownOpen().settleStart();
    run(commands, [this, task, step, commands](const AnswerList& answers) {
        // The index of the command that makes the document, negative for a task that makes none.
        const qsizetype making = KktDeviceMembers::documentCommand(commands);
        // Once the register has answered the command that makes the
        // document, the document is made, whatever happens to the commands
        // after it (its printing): the task's answer is the making one's.
        const bool failed = !answers.isEmpty() && answers.last().errorCode != 0;
        // After a failure, answers holds just the failed one, so the successful ones are taken
        // from the field.
        const AnswerList done = failed ? m_answersBeforeFailure : answers;
        // With the making command at index 2 and a failed fourth command, done holds three
        // answers; 3 > 2 means that the document exists. If the making command itself fails, done
        // holds two and this branch is passed over.
        if (making >= 0 && done.size() > making) {
            if (failed)
                qCritical().noquote() << Q_FUNC_INFO << task->name() << "made, a later command failed:"
                                      << answers.last().errorCode << answers.last().error;
            MitsuAnswer made = mergeAnswers(done);
            // A receipt whose data cannot be read back is reported as an unknown outcome, not as a
            // success, although every answer in done had code 0.
            if (KktDeviceMembers::makesReceipt(commands) && !AnswerParser::receiptOf(done.at(making).answer)) {
                made.errorCode = Kkt::IDevice::OutcomeUnknownCode;
                made.error = tr("Касса провела чек, но его номер и сумму не удалось прочитать: проверьте кассу");
            }
            if (task->journaled)
                announceEnd(step, made);
            // Returns without a cancellation, since the document is already complete; a later
            // failure reaches the log but not the task's code.
            answer(task, made);
            return;
        }
        const MitsuAnswer merged = mergeAnswers(answers);
        // The link failed at the command that makes the document: the
        // register may have made it, and doing the task again could make a
        // second one, unless nothing of that command was written (then it
        // never got it, and the task may go again). A failure before it made
        // nothing. A command of the task that was never written (no
        // connection was made for it), at or before the making one, leaves
        // nothing of the task on its way: every command before it was
        // answered, so the task may go once more.
        const bool atMaking = merged.errorCode != 0 && making >= 0 && m_failedOnLink
                              && m_answersBeforeFailure.size() == making;
        // For a making command at index 2, a link failure after exactly two answers is in doubt. A
        // failure after one answer came too early to make anything, and a register's own error is
        // a definite refusal.
        const bool inDoubt = atMaking && !m_failedUnsent;
        const bool neverWritten = merged.errorCode != 0 && m_failedOnLink && m_failedUnsent
                                  && (making < 0 || m_answersBeforeFailure.size() <= making);
        // Used where no doubt remains; the code then tells the caller that nothing of the failed
        // command was sent.
        const MitsuAnswer unmade = neverWritten ? notDelivered(merged) : merged;
        if (task->journaled)
            announceEnd(step, unmade);
        // Nothing can be left open after a success or by a task that opens no document, so the
        // answer goes out without a cancellation.
        if (merged.errorCode == 0 || !KktDeviceMembers::opensDocument(commands)) {
            answer(task, inDoubt ? unknownOutcome(merged) : unmade);
            return;
        }
        // A document left open would refuse every following one: it is
        // cancelled (the register answers 37 when none is open). One it does
        // not find may have been made (or lost in a restart): only the
        // register's last document tells. One it finds open was not made
        // yet, and never will be only where the register answers its line in
        // order (the cancellation went after the command that makes it): over
        // TCP every command is a connection of its own, and the command given
        // up on may still reach the register and close a receipt opened after
        // it, so the outcome stays unknown there.
        const QString cancelStep = KktPrintingShared::newRowUuid();
        if (task->journaled)
            announceStart(cancelStep, QStringLiteral("CancelReceipt"), {CancelReceiptText});
        // The task's answer waits for the cancellation, so the device stays busy and no other task
        // can start its document in between.
        run({CancelReceiptText}, [this, task, merged, unmade, cancelStep, inDoubt](const AnswerList& cancelled) {
            const MitsuAnswer cancel = mergeAnswers(cancelled);
            if (task->journaled)
                announceEnd(cancelStep, cancel);
            // Success and error 37 both mean that nothing is open now. Any other failure sets the
            // mark, and onDocumentState() tries the cancellation again at a later poll.
            ownOpen().setLeftOpen(cancel.errorCode != 0 && cancel.errorCode != NoOpenDocument);
            const bool settled = cancel.errorCode == 0 && m_serialLine;
            // A doubt that was not settled becomes an unknown outcome. A settled one gives the
            // original failure, because the document was still open and is now cancelled. Without
            // doubt the answer is the one announced before.
            answer(task, inDoubt && !settled ? unknownOutcome(merged) : inDoubt ? merged : unmade);
        });
    });
}

KktDevice::MitsuAnswer KktDevice::notDelivered(const MitsuAnswer& failure) const
{
    // Keeps the texts and replaces the code, so that "never sent" can be told from a failure with
    // code 1.
    return {failure.answer, Kkt::AnswerCode::NotSent, failure.error.trimmed(), true};
}

KktDevice::MitsuAnswer KktDevice::unknownOutcome(const MitsuAnswer& failure) const
{
    // The failure's own text is kept in brackets at the end, so the cause stays visible behind the
    // warning.
    return {failure.answer, Kkt::IDevice::OutcomeUnknownCode,
            tr("Ответ кассы не получен, документ мог быть проведён: проверьте кассу (%1)").arg(failure.error.trimmed())};
}

// Asks for five state texts, cancels an open document of our own if there is one, and then reads
// the last document by its number. After a cancellation it calls itself once more, since the texts
// read before it are out of date.
void KktDevice::readLastDocument(const QSharedPointer<Kkt::ITask>& task, bool openCancelled, bool cancelledOne)
{
    const auto* query = dynamic_cast<const Kkt::LastDocumentTask*>(task.data());
    const bool tellOnly = query && query->tellOnly;
    // For a tellOnly query sinceStart() does not count, but leftOpen() does. With openCancelled
    // set nothing is taken as ours, so the second pass cannot cancel again and the recursion ends.
    const bool openIsOurs = !openCancelled && (ownOpen().leftOpen() || (ownOpen().sinceStart() && !tellOnly));
    ownOpen().settleStart();
    run(m_members.lastDocumentCommands(), [this, task, openIsOurs, cancelledOne](const AnswerList& answers) {
        const MitsuAnswer merged = mergeAnswers(answers);
        // The texts are used by position below: storage, shift, document, registration and
        // exchange. A failed chain delivers one answer, so the count is checked before any of them
        // is read.
        if (merged.errorCode != 0 || answers.size() != 5) {
            answer(task, merged);
            return;
        }
        // A document of ours left open is no document made, nor one that may
        // still be: it is cancelled before the register tells what it made.
        // A cancellation that fails leaves it open, as the answer then tells.
        if (openIsOurs && answers.at(2).answer.contains(QLatin1String("<OK"))
            && Kkt::wholeNumber(attributeValue(QStringLiteral("STATE"), answers.at(2).answer)) == 1) {
            run({CancelReceiptText}, [this, task](const AnswerList& cancelled) {
                const MitsuAnswer cancel = mergeAnswers(cancelled);
                if (cancel.errorCode != 0)
                    qCritical().noquote() << Q_FUNC_INFO << "the open document was not cancelled:" << cancel.errorCode
                                          << cancel.error;
                else
                    ownOpen().setLeftOpen(false);
                // Read again whether or not the cancellation worked; the last argument lets the
                // reply say that a document was really cancelled.
                readLastDocument(task, true, cancel.errorCode == 0);
            });
            return;
        }
        const auto tell = [this, task, answers, cancelledOne](const QString& document) {
            // This reply does not go through answer(), because its JSON is the last document
            // itself and not an "xml" text; the busy state therefore has to be cleared here.
            setBusy(false);
            Kkt::LastDocument last = lastDocumentOf(answers.at(0).answer, answers.at(1).answer, answers.at(2).answer,
                                                    answers.at(3).answer, answers.at(4).answer, document);
            last.cancelledOpen = cancelledOne;
            emit _taskExecuted(task, QJsonDocument(last.toJson()), 0, QString());
        };
        // The last document itself tells its sign, shift and receipt number;
        // a register that does not give it leaves them unknown.
        const qint64 number = lastDocumentOf({}, {}, {}, {}, answers.at(4).answer).documentNumber;
        // Without a usable number there is nothing to ask for, and the reply is built from the
        // five texts alone.
        if (Kkt::documentNumber(number) < 0) {
            tell(QString());
            return;
        }
        run({KktDeviceMembers::fiscalDocumentCommand(number)}, [tell](const AnswerList& document) {
            // A failure of this last read costs only the document's details: an empty text is
            // passed on and the task still ends with code 0.
            tell(document.size() == 1 && document.first().errorCode == 0 ? document.first().answer : QString());
        });
    });
}

// Each text is used only if it contains "<OK"; otherwise its fields keep their defaults. Callers
// may therefore leave texts empty, as readLastDocument() does when it passes the exchange text
// alone to learn the document number.
Kkt::LastDocument KktDevice::lastDocumentOf(const QString& storage, const QString& shift, const QString& document,
                                            const QString& registration, const QString& exchange,
                                            const QString& fiscalDocument)
{
    Kkt::LastDocument last;
    if (storage.contains(QLatin1String("<OK")))
        last.fnNumber = Kkt::registerNumber(attributeValue(QStringLiteral("FN"), storage));
    // The register states no document counter: while the data operator's
    // queue holds documents, the last of them is the last document.
    if (exchange.contains(QLatin1String("<OK"))) {
        const qint64 first = Kkt::wholeNumber(attributeValue(QStringLiteral("FIRST"), exchange));
        const qint64 count = Kkt::wholeNumber(attributeValue(QStringLiteral("COUNT"), exchange));
        // FIRST 120 with COUNT 3 gives 122, the last of 120, 121 and 122. An empty queue has COUNT
        // 0 and leaves the number unset, and then the details of a fiscal document are not used
        // either.
        if (first > 0 && count > 0)
            last.documentNumber = Kkt::documentNumber(first + count - 1);
    }
    if (shift.contains(QLatin1String("<OK")))
        last.shiftNumber = Kkt::wholeNumber(attributeValue(QStringLiteral("SHIFT"), shift));
    if (document.contains(QLatin1String("<OK"))) {
        const qint64 state = Kkt::wholeNumber(attributeValue(QStringLiteral("STATE"), document));
        // Any state other than 0 and 1, an unreadable one included, becomes -1, so it is not
        // mistaken for "no document open".
        last.openDocument = state == 1 ? 1 : state == 0 ? 0 : -1;
    }
    if (registration.contains(QLatin1String("<OK")))
        last.registerNumber = Kkt::registerNumber(attributeValue(QStringLiteral("T1037"), registration));
    // The document read by its number, when it is the last one.
    if (!fiscalDocument.contains(QLatin1String("<OK")) || last.documentNumber <= 0
        || Kkt::wholeNumber(attributeValue(QStringLiteral("FD"), fiscalDocument)) != last.documentNumber)
        return last;
    last.fiscalSign = Kkt::fiscalSign(attributeValue(QStringLiteral("FP"), fiscalDocument));
    // The document's own shift replaces the one from the shift text, but only when it can be read,
    // so a known number is not lost.
    if (const qint64 number = Kkt::wholeNumber(attributeValue(QStringLiteral("SHIFT"), fiscalDocument)); number >= 0)
        last.shiftNumber = number;
    last.receiptNumber = Kkt::wholeNumber(attributeValue(QStringLiteral("CHECK"), fiscalDocument));
    // The text carries no zone, so it is taken as local time of this computer; a date or time that
    // does not parse gives 0.
    const QDateTime at = QDateTime::fromString(attributeValue(QStringLiteral("DATE"), fiscalDocument) + QLatin1Char(' ')
                                                   + attributeValue(QStringLiteral("TIME"), fiscalDocument),
                                               QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    last.dateTime = at.isValid() ? at.toSecsSinceEpoch() : 0;
    return last;
}

// Checks a marking code and then resets the register's marking state in a second step. The task is
// answered only after the reset, but with the result of the check.
void KktDevice::executeCheckKmTask(const QSharedPointer<Kkt::ITask>& task)
{
    const QList<QByteArray> commands = m_members.taskCommands(task);
    const QString check = KktPrintingShared::newRowUuid();
    announceStart(check, QStringLiteral("BeginMarkingCodeValidation"), commands);
    run(commands, [this, task, check](const AnswerList& checked) {
        const MitsuAnswer validation = mergeAnswers(checked);
        announceEnd(check, validation);
        // The reset also follows a failed check, and its own failure is announced without changing
        // the task's answer.
        const QList<QByteArray> reset = m_members.resetMarkingCommands();
        const QString decline = KktPrintingShared::newRowUuid();
        announceStart(decline, QStringLiteral("DeclineMarkingCode"), reset);
        run(reset, [this, task, validation, decline](const AnswerList& declined) {
            announceEnd(decline, mergeAnswers(declined));
            answer(task, validation);
        });
    });
}

void KktDevice::executeAcceptKm(const QSharedPointer<Kkt::ITask>& task)
{
    // Starts at the first code with no answers yet; the false tells that no code has been sent so
    // far.
    acceptNextCode(task, 0, {}, false);
}

// Handles one code per call and calls itself from the continuation, so the codes go to the
// register one after another. The codes "", "A", "", "B" are sent as A from index 1 and B from
// index 3. A failed code does not stop those after it.
void KktDevice::acceptNextCode(const QSharedPointer<Kkt::ITask>& task, int index, const AnswerList& lastAnswers, bool any)
{
    // The cast is unchecked and relies on taskExecute(), which comes here only for tasks of the
    // type MarkingAccept.
    const auto& accept = static_cast<const Kkt::MarkingAcceptTask&>(*task);
    // Empty codes are passed over without a command and do not set any, so a list of nothing but
    // empty codes ends in the refusal below.
    while (index < accept.codes.size() && accept.codes.at(index).isEmpty())
        ++index;
    if (index >= accept.codes.size()) {
        // The task's answer is the last code's; a list without any code is
        // refused, not reported as accepted.
        if (any)
            answer(task, mergeAnswers(lastAnswers));
        else
            answer(task, {QString(), Kkt::AnswerCode::NotSupported, tr("Нет кодов маркировки для приёмки")});
        return;
    }
    const QList<QByteArray> commands = m_members.markingCheckCommands(accept.codes.at(index), accept.itemEstimatedStatus, true);
    const QString step = KktPrintingShared::newRowUuid();
    announceStart(step, QStringLiteral("AcceptMarkingCode"), commands);
    run(commands, [this, task, index, step](const AnswerList& answers) {
        if (task->journaled)
            announceEnd(step, mergeAnswers(answers));
        acceptNextCode(task, index + 1, answers, true);
    });
}

void KktDevice::setStartItems(const QJsonArray& commands)
{
    auto task = QSharedPointer<Kkt::CustomTask>::create(QString(), QJsonObject{{QStringLiteral("batch"), commands}});
    // Only the first command is looked at, so a batch that cancels must have the cancellation in
    // front, as onDocumentState() builds it.
    const bool cancels = !commands.isEmpty()
                         && commands.first().toObject().value(QStringLiteral("xml")).toString()
                                == QLatin1String(CancelReceiptText);
    // The shared mark is captured instead of this, so the continuation does not depend on the
    // device still existing.
    vl::then(addTask(task, false), [own = sharedOwnOpen(), cancels](const PromiseAnswer& answer) {
        // Cleared only when the whole batch succeeded; otherwise the mark stays and the next
        // document state can lead to another attempt.
        if (cancels && answer.errorCode == 0)
            own->setLeftOpen(false);
        if (answer.errorCode != 0)
            qCritical().noquote() << Q_FUNC_INFO << "Error" << answer.error;
    });
}

// ---- answers of the status poll

void KktDevice::onDateTime(const QString& text)
{
    // An answer without all of these parts is dropped whole, so the values of the previous poll
    // stay in place.
    if (!containsAll(text, {"<OK", "DATE=", "TIME="}))
        return;
    const QString date = attributeValue(QStringLiteral("DATE"), text);
    const QString time = attributeValue(QStringLiteral("TIME"), text);
    if (!date.isEmpty() && !time.isEmpty()) {
        const QDateTime at = QDateTime::fromString(date + QLatin1Char(' ') + time, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        if (at.isValid()) {
            mutableInfo().deviceDateTime = at;
            // The clock may differ by up to 300 seconds in either direction: 300 is accepted, 301
            // ahead or behind is reported. The time is stored in both cases.
            if (qAbs(at.toSecsSinceEpoch() - QDateTime::currentSecsSinceEpoch()) > 300)
                emit dateTimeIsError(at);
        }
    }
    emit changed(false);
}

void KktDevice::onVersion(const QString& text)
{
    if (!containsAll(text, {"<OK", "VER=", "SERIAL="}))
        return;
    row().configurationVersion = attributeValue(QStringLiteral("VER"), text);
    const QString old = row().serialNumber;
    row().serialNumber = attributeValue(QStringLiteral("SERIAL"), text);
    // The first serial number after an empty one is not a change; the signal goes out only when a
    // known number is replaced by a different one.
    if (!old.isEmpty() && old != row().serialNumber)
        emit serialNumberActuallyChanged(old, row().serialNumber);
    emit changed(false);
}

void KktDevice::onDevice(const QString& text)
{
    if (!containsAll(text, {"<OK", "DEV="}))
        return;
    row().deviceModel = attributeValue(QStringLiteral("DEV"), text);
    emit changed(false);
}

void KktDevice::onFnInfo(const QString& text)
{
    if (!containsAll(text, {"<OK", "FN=", "FFD=", "VALID="}))
        return;
    // One FFD value fills three fields, so they cannot differ from each other for this register.
    const QString ffd = attributeValue(QStringLiteral("FFD"), text);
    row().ffdVersion = ffd;
    row().fnVersion = ffd;
    mutableInfo().fnFfdVersion = ffd;
    row().fnNumber = attributeValue(QStringLiteral("FN"), text);
    const QString valid = attributeValue(QStringLiteral("VALID"), text);
    if (!valid.isEmpty()) {
        const QDate date = QDate::fromString(valid, QStringLiteral("yyyy-MM-dd"));
        // The validity is stored as the start of that day in local time. A date that does not
        // parse gives 0, while an empty VALID leaves the earlier value.
        row().fnValidityDate = date.isValid() ? date.startOfDay().toSecsSinceEpoch() : 0;
    }
    emit changed(false);
}

void KktDevice::onRegistration(const QString& text)
{
    if (text.isEmpty())
        return;
    row().registrationNumber = attributeValue(QStringLiteral("T1037"), text);
    QJsonArray names;
    // The codes come as one comma-separated text: "0,2" gives osn and usn_income_outcome. A code
    // missing from the table, or an empty list, adds an empty name, because split() returns one
    // empty part for an empty text.
    for (const QString& code : attributeValue(QStringLiteral("T1062"), text).split(QLatin1Char(',')))
        names.append(m_taxationNames.value(code));
    row().taxationTypes = names;
    row().organizationInn = attributeValue(QStringLiteral("T1018"), text);
    row().organizationName = elementText(QStringLiteral("T1048"), text);
    row().organizationAddress = elementText(QStringLiteral("T1009"), text);
    row().ofdName = elementText(QStringLiteral("T1046"), text);
    emit changed(false);
}

void KktDevice::onShiftState(const QString& text)
{
    if (!containsAll(text, {"<OK", "STATE="}))
        return;
    // Only 0, 1 and 9 have names of their own; any other number is shown as unknown and does not
    // keep the previous state.
    switch (number(attributeValue(QStringLiteral("STATE"), text))) {
    case 0:
        mutableInfo().shiftStateName = QStringLiteral("closed");
        break;
    case 1:
        mutableInfo().shiftStateName = QStringLiteral("opened");
        break;
    case 9:
        mutableInfo().shiftStateName = QStringLiteral("expired");
        break;
    default:
        mutableInfo().shiftStateName = QStringLiteral("unknown");
        break;
    }
    emit changed(false);
}

void KktDevice::onDocumentState(const QString& text)
{
    // Only a document our own task left open is cancelled: another terminal
    // sharing the register may be in the middle of its receipt.
    QJsonArray batch;
    // Three things must hold: our own mark is set, an answer came, and it says that a document is
    // open. The cancellation goes in first, where setStartItems() looks for it.
    if (ownOpen().leftOpen() && !text.isEmpty() && number(attributeValue(QStringLiteral("STATE"), text)) == 1)
        batch.append(QJsonObject{{QStringLiteral("xml"), QString::fromLatin1(CancelReceiptText)}});
    // These commands are queued after each document state, whatever it says and even for an empty
    // text.
    batch.append(QJsonObject{{QStringLiteral("xml"), QStringLiteral("<SET TIMEZONE='%1'/>").arg(m_timeZone)}});
    batch.append(QJsonObject{{QStringLiteral("xml"), QStringLiteral("<DEVICE JOB='2'/>")}});
    batch.append(QJsonObject{{QStringLiteral("xml"), QStringLiteral("<DEVICE JOB='1'/>")}});
    setStartItems(batch);
}

void KktDevice::onOfdInfo(const QString& text)
{
    if (!text.contains(QLatin1String("<OK")))
        return;
    const QString date = attributeValue(QStringLiteral("DATE"), text);
    const QString time = attributeValue(QStringLiteral("TIME"), text);
    if (!date.isEmpty() && !time.isEmpty()) {
        // This answer gives its time without seconds, unlike the other dates read here, so the
        // pattern must not ask for them. A time that does not parse leaves the last known one.
        const QDateTime at = QDateTime::fromString(date + QLatin1Char(' ') + time, QStringLiteral("yyyy-MM-dd HH:mm"));
        if (at.isValid())
            row().lastSuccessConnectionAt = at.toSecsSinceEpoch();
    }
    // The same two attributes from which lastDocumentOf() works out the last document's number;
    // here they are stored as they came.
    row().notSentFirstDocNumber = number(attributeValue(QStringLiteral("FIRST"), text));
    row().notSentCount = number(attributeValue(QStringLiteral("COUNT"), text));
    emit changed(false);
}

} // namespace Mitsu
