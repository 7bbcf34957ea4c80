#pragma once

// The dispatcher's own pieces shared by its sources (taskdispatcher*.cpp):
// the entries, the registers' books and the helpers. Included by nothing else.

#include "services/kkt/taskdispatcher.h"

#include "api/asyncsqlquery.h"
#include "devices/kkt/basefactory.h"
#include "devices/kkt/gateheld.h"
#include "devices/kkt/tasks/lastdocumenttask.h"
#include "devices/shared/continuation.h"
#include "devices/shared/failedfuture.h"
#include "devices/shared/rowuuid.h"
#include "devices/shared/settled.h"
#include "devices/shared/surepromise.h"
#include "devices/shared/textexception.h"
#include "entities/kkttask.h"
#include "exceptions/textexception.h"
#include "services/kkt/journalwriter.h"
#include "services/kkt/kkttexts.h"
#include "services/kkt/outcomeresolver.h"
#include "services/kkt/repeater.h"
#include "services/kkt/taskcodec.h"
#include "services/kkt/wrongsteps.h"
#include "utils/dbconnectionmanager.h"
#include "utils/jsonwriter.h"
#include "utils/logmessage.h"
#include "utils/onobjectthread.h"

#include <QDateTime>
#include <QDeadlineTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMutex>
#include <QMutexLocker>
#include <QPointer>
#include <QPromise>
#include <QScopeGuard>
#include <QSqlQuery>
#include <QThread>
#include <QTimer>
#include <QtConcurrent>

#include <atomic>
#include <limits>
#include <optional>

namespace Kkt {

namespace {

using enum QueueState::Value;
// What queueState() makes of a state no run of this program writes.
constexpr int Unreadable = -1;

// A queue row's state as this program writes it (a whole 0 to 4); any other
// value (a text, a fraction, another number) is unreadable, and its task may
// have reached the register.
inline int queueState(const QVariant& value)
{
    const int type = value.typeId();
    if (type != QMetaType::LongLong && type != QMetaType::Int)
        return Unreadable;
    const qint64 state = value.toLongLong();
    return state >= Queued && state <= StoredCheck ? int(state) : Unreadable;
}


inline qint64 nowSeconds()
{
    return QDateTime::currentSecsSinceEpoch();
}

inline qint64 monotonicMs()
{
    return QDeadlineTimer::current().deadline();
}

inline QString compact(const QJsonObject& object)
{
    return QString::fromUtf8(JsonWriter::compact(object));
}

inline QJsonObject parsed(const QString& text)
{
    return QJsonDocument::fromJson(text.toUtf8()).object();
}

inline QJsonObject answerForm(const IDevice::PromiseAnswer& answer)
{
    return {{QStringLiteral("deviceName"), answer.deviceName},
            {QStringLiteral("answer"), answer.answer.isObject() ? QJsonValue(answer.answer.object())
                                                                 : QJsonValue(answer.answer.array())},
            {QStringLiteral("errorCode"), answer.errorCode},
            {QStringLiteral("error"), answer.error}};
}

inline IDevice::PromiseAnswer answerOfForm(const QJsonObject& form)
{
    IDevice::PromiseAnswer answer;
    answer.deviceName = form.value(QStringLiteral("deviceName")).toString();
    const QJsonValue value = form.value(QStringLiteral("answer"));
    answer.answer = value.isArray() ? QJsonDocument(value.toArray()) : QJsonDocument(value.toObject());
    answer.errorCode = form.value(QStringLiteral("errorCode")).toInt();
    answer.error = form.value(QStringLiteral("error")).toString();
    return answer;
}

using AnswerPromise = KktPrintingShared::SurePromise<IDevice::PromiseAnswer>;

inline IDevice::PromiseAnswer stoppedAnswer()
{
    return IDevice::PromiseAnswer{{}, {}, TaskDispatcher::NotDeliveredCode, KktTexts::tr(KktTexts::ServiceStopped)};
}

// The answer that ends a task its caller gave up before its next delivery.
inline IDevice::PromiseAnswer givenUpAnswer()
{
    return IDevice::PromiseAnswer{{}, {}, TaskDispatcher::NotDeliveredCode, KktTexts::tr(KktTexts::TaskCancelled)};
}

inline TaskDispatcher::InFlightKey inFlightKey(const QString& deviceUuid, const ITask* task)
{
    return {deviceUuid, task};
}

inline void deleteRow(JournalWriter::Batch& batch, const QString& uuid)
{
    batch.write(QStringLiteral("DELETE FROM kkt_task_queue WHERE uuid = ?"), {uuid});
}

// A row kept for a person to check: its state and what was found.
inline void keepRowForCheck(JournalWriter::Batch& batch, const QString& uuid, int state, const QJsonObject& found, qint64 now)
{
    batch.write(QStringLiteral("UPDATE kkt_task_queue SET state = ?, answer = ?, updated_at = ? WHERE uuid = ?"),
                {state, compact(found), now, uuid});
}

// Whether the answer tells nothing of what the register did with a task it
// got: a driver's "outcome unknown" or "no answer".
inline bool isStoredElsewhere(std::exception_ptr failure)
{
    if (!failure)
        return false;
    try {
        std::rethrow_exception(failure);
    } catch (const StoredElsewhereException&) {
        return true;
    } catch (...) {
    }
    return false;
}

inline bool isUnknownAnswer(const IDevice::PromiseAnswer& answer)
{
    return answer.errorCode == IDevice::OutcomeUnknownCode || answer.errorCode == AnswerCode::NoAnswer;
}


inline QString textOfFailure(std::exception_ptr failure)
{
    if (!failure)
        return {};
    try {
        std::rethrow_exception(failure);
    } catch (const AppException& error) {
        return error.message() + QLatin1Char(' ') + error.description();
    } catch (const KktPrintingShared::AppException& error) {
        return error.message() + QLatin1Char(' ') + error.description();
    } catch (...) {
    }
    return {};
}

// The failure of a task whose queue row the store could not take: the task
// never went, and the caller may do it again; the store's own text follows.
inline std::exception_ptr notQueuedFailure(const TaskContext& context, std::exception_ptr failure)
{
    const bool sale = context.isSale();
    return std::make_exception_ptr(
        TextException(KktTexts::tr(sale ? KktTexts::SaleNotQueued : KktTexts::TaskNotQueued), textOfFailure(failure)));
}

// The queue row's removal, which nobody waits for; `done` hears how it ended.
inline void postRemoval(JournalWriter* writer, const QString& uuid, JournalWriter::Done done)
{
    writer->postRemoval(uuid, [uuid](JournalWriter::Batch& batch) { deleteRow(batch, uuid); }, std::move(done));
}

} // namespace

// The caller's outcome of an entry: finished once; one left unfinished when
// the dispatcher goes away tells that the service stopped.
class TaskDispatcher::Outcome
{
public:
    virtual ~Outcome() = default;
    virtual void finish(const IDevice::PromiseAnswer& answer) = 0;
    virtual void fail(std::exception_ptr error) = 0;
    virtual void cancel() = 0;

    void settleFrom(const KktPrintingShared::Settled<IDevice::PromiseAnswer>& settled)
    {
        KktPrintingShared::settleInto(*this, settled);
    }
};

// The register's answer as it came.
class TaskDispatcher::AnswerOutcome : public Outcome
{
public:
    AnswerOutcome() : m_promise(stoppedAnswer()) {}
    QFuture<IDevice::PromiseAnswer> future() { return m_promise.future(); }
    void finish(const IDevice::PromiseAnswer& answer) override { m_promise.finish(answer); }
    void fail(std::exception_ptr error) override { m_promise.fail(error); }
    void cancel() override { m_promise.cancel(); }

private:
    AnswerPromise m_promise;
};

// The answer's object, settled here rather than in a continuation of the
// answer's future; an answer with an error code is the answer's text.
class TaskDispatcher::ObjectOutcome : public Outcome
{
public:
    ObjectOutcome() { m_promise.start(); }
    ~ObjectOutcome() override
    {
        if (!m_finished)
            fail(std::make_exception_ptr(TextException(KktTexts::tr(KktTexts::ServiceStopped), QString())));
    }
    QFuture<QJsonObject> future() { return m_promise.future(); }
    void finish(const IDevice::PromiseAnswer& answer) override
    {
        if (answer.errorCode != 0) {
            fail(std::make_exception_ptr(TextException(answer.error, QString())));
            return;
        }
        if (std::exchange(m_finished, true))
            return;
        m_promise.addResult(answer.answer.object());
        m_promise.finish();
    }
    void fail(std::exception_ptr error) override
    {
        if (std::exchange(m_finished, true))
            return;
        m_promise.setException(error);
        m_promise.finish();
    }
    void cancel() override
    {
        if (std::exchange(m_finished, true))
            return;
        m_promise.future().cancel();
        m_promise.finish();
    }

private:
    QPromise<QJsonObject> m_promise;
    bool m_finished = false;
};

// A question of the dispatcher's own (the register's last document): its
// answer, or none when the register could not be asked.
class TaskDispatcher::QueryOutcome : public Outcome
{
public:
    using Told = std::function<void(const std::optional<IDevice::PromiseAnswer>& answer)>;
    explicit QueryOutcome(Told told) : m_told(std::move(told)) {}
    void finish(const IDevice::PromiseAnswer& answer) override { tell(answer); }
    void fail(std::exception_ptr) override { tell(std::nullopt); }
    void cancel() override { tell(std::nullopt); }

private:
    void tell(const std::optional<IDevice::PromiseAnswer>& answer)
    {
        if (Told told = std::exchange(m_told, {}))
            told(answer);
    }
    Told m_told;
};

struct TaskDispatcher::QueueRow
{
    QString uuid;
    QString deviceUuid;
    QString form;
    TaskContext context;
    // Why the stored context could not be read (empty: it could).
    QString contextError;
    int state = Queued;
    QString journalUuid;
    QJsonObject answer;
    qint64 docBefore = -1;
    // The linked journal row completed, with this answer.
    bool journalCompleted = false;
    QString journalAnswer;
};

struct TaskDispatcher::Register
{
    // The register's uuid (for the log).
    QString uuid;
    // The register's document counter as last proven (the answer of a
    // receipt, of a question); -1 unknown.
    qint64 counter = -1;
    // The register answers questions with its counter (per device object:
    // another driver may answer otherwise); a question that could not reach
    // it stops the asking for the counter alone until a task gets through.
    QPointer<IDevice> device;
    bool canAsk = true;
    bool learnFailed = false;
    // The last question was answered without the counter.
    bool counterless = false;
    // The register's last task (or question) whose answer has not been taken
    // yet, and the gates of tasks that wait for that answer's counter.
    EntryPtr awaiting;
    QList<std::pair<EntryPtr, std::shared_ptr<QPromise<void>>>> deferred;

    // The question to the register (its last document, LastDocumentTask)
    // ahead of its kept tasks, and what goes with it:
    //   Idle     none: the tasks go through the gate;
    //   Waiting  a request of unknown outcome may still be executed by the
    //            register (IDevice::lateRequestMs): the question is asked
    //            once that time is over (a bound of the look, no proof);
    //   Asking   the question is with the register;
    //   Reading  the register's documents since tasks of unknown outcome
    //            went are read back by their numbers, one after another,
    //            before those tasks are resolved.
    // In every state but Idle the kept tasks wait at the gate (held), in
    // order. Changed in moveTo() only, which knows the steps.
    enum class Question { Idle, Waiting, Asking, Reading };
    Question question = Question::Idle;
    void moveTo(Question next);
    bool questionUnderWay() const { return question != Question::Idle; }
    // Until when a timer of the wait is set (the monotonic clock's
    // milliseconds; 0 none).
    qint64 waitSetUntil = 0;
    QList<EntryPtr> held;
    // A kept task its driver wrote nothing of, going once more: the kept
    // tasks after it wait at the gate (held) until it has its answer for good
    // (or is cancelled), so that none of them reaches the register first (a
    // shift closed ahead of its sale would take the sale into the next).
    EntryPtr resending;
    // Whether the entry, a kept task, waits at the gate.
    bool holdsBack(const EntryPtr& entry) const { return questionUnderWay() || (resending && resending != entry); }
    // The tasks whose outcome the question resolves, in the order sent, and
    // those whose answers it completes.
    QList<EntryPtr> unresolved;
    QList<EntryPtr> readBacks;
    // While Reading: the tasks being resolved, the question's answer, the
    // numbers still to read and the documents read (by number).
    QList<EntryPtr> resolving;
    std::optional<LastDocument> last;
    QList<qint64> toRead;
    QHash<qint64, LastDocument> documents;
};

// An answer the store could not take, offered to it again on a timer.
struct TaskDispatcher::Unstored
{
    EntryPtr entry;
    IDevice::PromiseAnswer answer;
    bool storing = false;
};

// The entries whose queue rows the writer has committed (or failed to),
// taken up on the GUI thread together: one event for all the rows of a
// commit, not one per row.
struct TaskDispatcher::Committed
{
    static void add(const std::shared_ptr<Committed>& inbox, const EntryPtr& entry, std::exception_ptr failure);
    // A queue row whose removal is committed.
    static void addRemoved(const std::shared_ptr<Committed>& inbox, const QString& uuid);
    // An answer whose outcome the writer stored (or could not store).
    static void addStored(const std::shared_ptr<Committed>& inbox, StoredOutcome outcome);
    // On the GUI thread: each entry in the order committed, to its register;
    // then the removed rows and the stored outcomes, to the dispatcher.
    void handOn();
    // Posts handOn() unless it is posted already.
    static void post(const std::shared_ptr<Committed>& inbox, QMutexLocker<QMutex>& lock);

    QMutex mutex;
    QList<std::pair<EntryPtr, std::exception_ptr>> rows;
    QStringList removed;
    QList<StoredOutcome> outcomes;
    bool posted = false;
    // Read on the GUI thread only.
    QPointer<TaskDispatcher> dispatcher;
};

struct TaskDispatcher::Entry
{
    QString uuid;
    QString deviceUuid;
    QSharedPointer<ITask> task;
    TaskContext context;
    bool kept = false; // the task has its row in the queue
    // Taken up after a restart: no caller waits, so it is offered until the
    // register takes it (the pause before the next offer), or cancelled.
    bool persistent = false;
    int pauseMs = 0;
    bool told = false; // the user heard that it waits for its register
    // A person's cancellation is being written (undone when it fails).
    bool cancelled = false;
    // Meanwhile nothing of it is on its way (refused at the gate, its offer
    // dropped): the cancellation ends it, or, failing, sends it on.
    bool parked = false;
    // The committed cancellation's text (empty while it is written).
    QString cancelledText;
    // Its queue row is marked sent (the gate's mark, or so an earlier run
    // left it): the store refuses its cancellation.
    bool markedSent = false;
    // The register's document counter when the task was sent (-1 unknown),
    // and the register's family then.
    qint64 before = -1;
    int family = -1;
    // Its outcome unknown, the register is looked at until then for a request
    // it may still execute (the monotonic clock's milliseconds; 0 not after
    // the next question): a bound of the look, never a proof.
    qint64 lateUntil = 0;
    // Its deliveries to a register not reached are over.
    bool retried = false;
    // Its driver wrote nothing of its request once, and it went once more.
    bool sentOnceMore = false;
    // A question of the dispatcher's own.
    bool query = false;
    // Its answer came from the side file of an earlier run.
    bool fromKeep = false;
    // An answer that waits for the register's last document (AnswerFacts),
    // and the document number it names (-1 none).
    IDevice::PromiseAnswer pendingAnswer;
    qint64 namedNumber = -1;
    // The journal row of its execution (the driver's), once known.
    QString journalUuid;

    // Where the entry is on its way; its queue row's state (QueueState)
    // follows it:
    //   Queued    not handed to the driver (row Queued);
    //   Held      refused at the gate to wait for a question of the register,
    //             or for its task that goes once more (row Queued);
    //   Sent      handed to the driver (row Sent once the mark is written);
    //   Retiring  its row's end (with the outcome) is asked of the writer;
    //   Answered  the store could not take the answer, kept until it can
    //             (row Answered);
    //   Check     flagged for a person, the flag being written (row Check);
    //   Ended     nothing more happens to it (its receipt is free of it).
    // Changed in moveTo() only, which knows the steps (a step it does not
    // know is a WrongSteps fault); read by the writer's thread too
    // (rowEndAsked()).
    enum class Phase { Queued, Held, Sent, Retiring, Answered, Check, Ended };
    Phase phaseNow() const { return phase.load(); }
    bool is(Phase asked) const { return phase.load() == asked; }
    void moveTo(Phase next);
    // The driver has had the task (it may have reached the register).
    bool handedOver() const { return !is(Phase::Queued) && !is(Phase::Held); }
    // Its queue row's end is asked of the writer: a mark no longer changes it.
    bool rowEndAsked() const
    {
        const Phase now = phase.load();
        return now == Phase::Retiring || now == Phase::Answered || now == Phase::Ended;
    }
    // The caller's outcome: finished once; a dispatcher that goes away first
    // leaves the answer that the service stopped.
    std::shared_ptr<Outcome> result;

private:
    std::atomic<Phase> phase{Phase::Queued};
};

} // namespace Kkt
