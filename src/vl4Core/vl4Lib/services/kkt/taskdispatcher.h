#pragma once

#include "devices/kkt/answercodes.h"
#include "devices/kkt/idevice.h"
#include "devices/kkt/lastdocument.h"
#include "services/kkt/answerkeep.h"
#include "services/kkt/dispatchmarks.h"
#include "services/kkt/journalwriter.h"
#include "services/kkt/taskcontext.h"
#include "services/kkt/taskstates.h"
#include "exceptions/appexception.h"

#include <QFuture>
#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QSharedPointer>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <exception>
#include <functional>
#include <utility>
#include <memory>
#include <optional>

namespace Kkt {

class BaseFactory;

// The way every task of the fiscal register service reaches a register, so
// that a fiscal task is neither lost nor executed twice:
//
// 1. A task that can be kept (TaskCodec) is first written to the queue table
//    "kkt_task_queue" (state 0, queued); only then is it handed to the
//    register's queue.
// 2. Just before the register gives it to its driver, the dispatch gate
//    records that it left the queue, with the register's document counter
//    as it stands then: the mark is appended to the file of dispatch marks
//    (DispatchMarks) before the driver gets it, and the row takes it (state 1,
//    sent, "doc_before") in the writer's next transaction. The counter is
//    learnt from the registers' answers (a receipt's answer names its
//    document); where it is not known, the register is asked once
//    (LastDocumentTask) before the task goes, and the register's tasks wait
//    at the gate meanwhile.
// 3. When the answer comes, a task with answer handlers (the receipt's
//    fiscal data, a repetition's journal row) has its outcome stored by them
//    in the same transaction that retires its row, so that a restart can
//    neither lose the outcome after the row went nor store it a second time;
//    any other task's row goes at once. What a handler finds wrong with the
//    register's answer (a total that differs from the receipt's) keeps the row
//    as a check (state 4) and marks its journal row. Should the store not take
//    the outcome (full, read-only), the answer is kept in memory and in a side
//    file (AnswerKeep) and written on a timer, and at the next start, once the
//    store takes writes again; the caller learns that the store is full.
// 4. An answer that does not tell what the register did (IDevice::
//    OutcomeUnknownCode, the drivers' "no answer", a failure of the driver
//    after the task went) is never followed by a blind resend: the register
//    is asked for its last document (LastDocumentTask), and OutcomeResolver
//    decides: the register's document is attached to the task where what the
//    register tells of it names the task (among the documents since the send,
//    read back by number where the register can), or the task is sent once
//    more where the register proves it never got it (IDevice::
//    answersInOrder), or the task is flagged for a person to check the
//    register ("проверьте кассу": state 3, kept until a person resolves it,
//    shown on the register card). A register is looked at for a late request
//    for IDevice::lateRequestMs before it is asked (a bound of the look, no
//    proof); its tasks wait meanwhile. A driver that wrote nothing of the
//    request (AnswerCode::NotSent) has the task sent once more.
//
// A register that cannot be reached never gets the task: such an answer
// (code -3 before the gate) is retried up to `attempts` deliveries in all,
// `delay` ms apart (Repeater), and then reported to the caller waiting for
// it. A task taken up after a restart has no caller waiting: it stays queued
// and is offered again, the pause doubling from `delay` up to the longest
// pause, until the register takes it or a person cancels it (cancel()).
//
// After a restart, recover() sends the tasks still queued (state 0, no mark
// in the file, no journal row linked), runs the handlers of answered ones
// (state 2, or an answer in the side file), and resolves those that reached
// a driver without an answer (state 1, or a mark in the file, or a journal
// row linked) as in 4, before any other task goes to their register. When the
// run that left them may have been ended by a power cut (it did not close,
// and the machine was started again since), marks may be lost: then every
// task it left queued may have been sent, and is resolved the same way.
//
// Its sources, one a section: taskdispatcher.cpp (the books every section
// keeps: entries, checks, journal ends), _submit (submit and delivery, the
// answer stored), _gate (the dispatch gate and the counter), _unknown (an
// unknown outcome resolved), _recovery (recover()), _storefull (answers the
// store could not take), _decisions (a person's decisions); the entries and
// the registers' books they share are in taskdispatcher_p.h.
//
// GUI thread; submit() may be called from any thread.
class TaskDispatcher : public QObject
{
    Q_OBJECT
public:
    // What an answer handler found wrong with the register's answer (texts
    // for a person to check; none when nothing), and the rows it kept on this
    // terminal for that, without their outbox rows (their uuids): they stay
    // there, and nothing of them goes to the cloud, until a person settles
    // the check (HeldHandler).
    struct Findings
    {
        Findings() = default;
        Findings(QStringList found) : texts(std::move(found)) {}
        QStringList texts;
        QStringList held;
    };
    // Stores the outcome of the task's context and the register's answer
    // once the answer has come (also after a restart), in the writer's
    // transaction that also retires the task's queue row; throws to store
    // nothing. Returns what it found wrong with the register's answer.
    using AnswerHandler = std::function<Findings(JournalWriter::Batch& batch, const TaskContext& context,
                                                 const IDevice::PromiseAnswer& answer)>;
    // Settles the rows an answer handler kept on this terminal (Findings::
    // held) once a person checked the register: `made` the task's document is
    // there (the rows go to the cloud), else it is not (the rows go), in the
    // writer's transaction that retires the task's queue row.
    using HeldHandler = std::function<void(JournalWriter::Batch& batch, const TaskContext& context,
                                           const QStringList& held, bool made)>;
    // What a register's successful answer tells the dispatcher: the document
    // number it names (a receipt's; -1 none), and whether it lacks what the
    // register's last document can tell (a receipt's fiscal sign): the
    // register is then asked before the outcome is stored, and the handlers
    // get both.
    struct AnswerFacts
    {
        qint64 documentNumber = -1;
        bool readBack = false;
    };
    using AnswerReader =
        std::function<AnswerFacts(const TaskContext& context, int family, const IDevice::PromiseAnswer& answer)>;
    // Stores what a person found on the register for a flagged task whose
    // document the register made but whose data nothing kept (the person
    // with `userId` said so), in the writer's transaction that retires the
    // task's queue row; throws to store nothing.
    using ConfirmHandler =
        std::function<void(JournalWriter::Batch& batch, const TaskContext& context, int userId)>;
    // What a person found on the register for a flagged task: not said (the
    // reason tells), the task's document is there, or it is not.
    enum class CheckFinding { Unsaid, DocumentMade, NoDocument };

    // The answer of a register not reached, and the journal codes of a task
    // to check on the register and of one sent again (JournalCode), under
    // the names the dispatcher's code uses.
    static constexpr int NotDeliveredCode = AnswerCode::NotDelivered;
    static constexpr int NeedsCheckCode = JournalCode::NeedsCheck;
    static constexpr int SentAgainCode = JournalCode::SentAgain;
    // A task handed to a register: the register's uuid and the task object.
    using InFlightKey = std::pair<QString, const ITask*>;

    // The file of dispatch marks lies beside the store the calling thread's
    // connection opens.
    TaskDispatcher(BaseFactory* registers, JournalWriter* writer, QObject* parent = nullptr);
    ~TaskDispatcher() override;

    // The handler for contexts whose "handler" is `kind` (or a list that
    // names it: the handlers then run in that order).
    void setAnswerHandler(const QString& kind, AnswerHandler handler);
    void setConfirmHandler(const QString& kind, ConfirmHandler handler);
    void setHeldHandler(const QString& kind, HeldHandler handler);
    void setAnswerReader(AnswerReader reader) { m_answerReader = std::move(reader); }
    // How often answers the store could not take are offered to it again.
    void setStoreRetryInterval(int ms);
    void setDeliveryRetry(int attempts, int delayMs);
    // The longest pause between the offers of a task taken up after a restart.
    void setLongestRetryPause(int ms) { m_longestPauseMs = ms; }

    // Queues the task on the register with the uuid; the future gives the
    // register's answer (an unknown register: code -3 and its text), or the
    // exception of a failed store write (the task was then not sent).
    QFuture<IDevice::PromiseAnswer> submit(const QString& deviceUuid, const QSharedPointer<ITask>& task,
                                           const TaskContext& context = {});
    // As submit, the future giving the answer's object; an answer with an
    // error code fails it with the answer's text (TextException).
    QFuture<QJsonObject> submitForObject(const QString& deviceUuid, const QSharedPointer<ITask>& task,
                                         const TaskContext& context = {});

    // Cancels a queued task that has not reached its register (a person's
    // decision in the task manager): its journal row tells the reason, its
    // queue row goes, and it is never sent; once that is committed, the task
    // ends wherever it waited, its caller failing with the reason. Fails with
    // a text when the task is not queued, has reached the register (at once
    // for one whose row is marked sent, also one to go once more), or no
    // reason is given.
    QFuture<void> cancel(const QString& entryUuid, const QString& reason, int userId);
    // The caller no longer waits for `task` (a register check given up on the
    // screen): an answer that it did not reach its register ends it as it is,
    // never offered to the register again, so the register is free at once.
    void giveUp(const QSharedPointer<ITask>& task);
    // A person checked the register for a task flagged for a check (state 3
    // or 4): its queue row goes, its journal row keeps the reason, and who
    // decided what. `key` is the queue entry's uuid or the journal row the
    // task manager shows for it (the row it ran as, or the row it repeats).
    // A document the person found on the register completes the task as the
    // register made it: the handlers store the register's last document kept
    // with the row where it is the task's (the one after the counter the task
    // went at), else the confirm handlers store what the person said; a task
    // whose outcome is stored already (state 4) keeps it. Fails with a text
    // when no such row is queued or no reason is given.
    QFuture<void> resolveCheck(const QString& key, const QString& reason, int userId,
                               CheckFinding finding = CheckFinding::Unsaid);
    // A person checked the register for a sale whose outcome is not known
    // and that no queue row resolves (UnknownSale: a row an earlier run left
    // open): its journal row keeps who decided what, and why. Where the row
    // is linked to its receipt, a document the person found makes the
    // receipt count as fiscalised (the confirm handlers). Fails with a text
    // when the row is no such sale, a queue row still finds its outcome out,
    // its receipt has its fiscal record already, or no reason is given.
    QFuture<void> settleUnknownSale(const QString& journalUuid, const QString& reason, int userId,
                                    CheckFinding finding);

    // Takes up what an earlier run left in the queue; call it once the
    // register list has loaded. The future finishes when every recovered
    // task has been handed on (not when their answers came).
    QFuture<void> recover();
    // The queue entries recover() leaves alone now (see m_known).
    int knownCount() const { return int(m_known.size()); }

    // What became of a receipt's sale, which decides whether it may be sold
    // (or a failed sale of it repeated): in this order, the later winning.
    enum class ReceiptState {
        Free,          // no task of it is under way and it has no fiscal record
        Queued,        // a task of it waits in the queue, not yet handed on
        OnRegister,    // a task of it reached the register: its outcome is
                       // being stored, or asked of the register
        AwaitingCheck, // its outcome is not known (or was found wrong): a
                       // person must check the register
        Fiscalised,    // it has its fiscal record
    };
    // What the store's rows tell of the receipt: its fiscal record and its
    // tasks in the queue. Reads the store on the calling thread (a pool
    // thread's connection); the caller then asks receiptState() on the GUI
    // thread, right before it submits, with what this told.
    static ReceiptState storedReceiptState(const QString& receiptUuid);
    // The receipt's state: what the store told (storedReceiptState()) with
    // the tasks of this run for it, whose rows may not be in the store yet.
    ReceiptState receiptState(const QString& receiptUuid, ReceiptState stored = ReceiptState::Free) const;
    // Why a receipt in `state` may not be sold (`named`: "чек заказа №5");
    // empty when it may.
    static QString sellRefusal(ReceiptState state, const QString& named);
    // Whether a repetition of the journal row is under way in this run.
    bool repetitionBusy(const QString& journalUuid) const;
    // How the receipt of a task's context is named to a person ("чек заказа
    // №5"); empty when the context names none.
    static QString receiptText(const TaskContext& context);
    // The receipts (their texts) a person must check on the register.
    QStringList checksOf(const QString& deviceUuid) const;
    // The register's document counter as the dispatcher knows it; -1 unknown.
    qint64 documentCounter(const QString& deviceUuid) const;
    // Answers waiting for the store.
    int unstoredCount() const { return int(m_unstored.size()); }
    // The journal rows of the answers earlier runs kept in the side file
    // that recover() has not taken up yet: their outcomes end them.
    QSet<QString> keptJournalRows() const;

    // The queue entry of the service's task that the register is executing
    // now, for the task journal: empty when none. `journaled` tells whether
    // the task asks for journal rows (a register that announces every task
    // is kept from journaling the service's own custom tasks).
    struct Executing
    {
        QString entryUuid;
        bool journaled = true;
        bool linked = false;
    };
    Executing executing(const QString& deviceUuid) const { return m_executing.value(deviceUuid); }
    // The journal row of the task that is executing is known: kept with the
    // entry, so that a restart finds it.
    void linkJournal(const QString& deviceUuid, const QString& journalUuid);

signals:
    // A task left queued by an earlier run could not be delivered after the
    // restart (its register is gone or cannot be reached).
    void notDelivered(QString taskName, QString error);
    // A task's outcome is not known and a person must check the register.
    void needsCheck(QString text);
    // The receipts to check on the register changed (checksOf()).
    void checksChanged(QString deviceUuid);
    // The store could not take a register's answer, which is kept until it
    // can: the text for the user.
    void storeFull(QString text);

private:
    struct Entry;
    using EntryPtr = QSharedPointer<Entry>;
    // Whether its caller gave up the entry's task (giveUp).
    bool givenUp(const EntryPtr& entry) const;
    QList<QWeakPointer<ITask>> m_givenUp;
    class Outcome;
    class AnswerOutcome;
    class ObjectOutcome;
    // submit and submitForObject: the entry with its outcome, submitted on
    // this object's thread.
    template <typename OutcomeType, typename Result>
    QFuture<Result> submitWith(const QString& deviceUuid, const QSharedPointer<ITask>& task,
                               const TaskContext& context);
    EntryPtr newEntry(const QString& deviceUuid, const QSharedPointer<ITask>& task, const TaskContext& context) const;
    struct QueueRow;
    struct Committed;
    class QueryOutcome;
    // What the dispatcher knows of one register (by uuid).
    struct Register;
    Register& stateOf(const QString& deviceUuid);
    // A question of the register (LastDocumentTask) ahead of its tasks.
    void ask(const QString& deviceUuid, bool persistent);
    void asked(const QString& deviceUuid, const std::optional<IDevice::PromiseAnswer>& answer);
    // A task whose outcome is not known: resolved by the next question, asked
    // once the register can no longer execute its request.
    void unknownOutcome(const EntryPtr& entry, const QString& why);
    void askWhenDue(const QString& deviceUuid, bool persistent);
    // Until when the register is looked at for a request given up on now.
    qint64 lateUntilOf(const QString& deviceUuid) const;
    // The numbers of the documents to read back before `entries` are resolved
    // by the question's answer `last` (none where the register cannot).
    QList<qint64> documentsToRead(const QString& deviceUuid, const QList<EntryPtr>& entries,
                                  const LastDocument* last) const;
    // Reads the next document of the register's reading; once all are read,
    // resolves the tasks the reading was for.
    void readNextDocument(const QString& deviceUuid);
    // The question is over (its tasks resolved): the next one for what came
    // meanwhile, or the tasks that waited go on.
    void questionOver(const QString& deviceUuid);
    // The register's task sent once more has its answer for good (or is
    // cancelled): the kept tasks held behind it go on.
    void resendOver(const EntryPtr& entry);
    // The entry's cancellation is committed (its row gone): it ends, and its
    // caller hears `text`, now or, while it is still queued on its register,
    // once the gate has refused it there.
    void cancelCommitted(const EntryPtr& entry, const QString& text);
    // Ends a cancelled entry that nothing of is on its way, its caller
    // hearing the cancellation's text.
    void endCancelled(const EntryPtr& entry);
    // The held tasks of the register go to it again, in their order.
    void deliverHeld(const QString& deviceUuid);
    void resolveAll(const QList<EntryPtr>& entries, const LastDocument* last,
                    const QHash<qint64, LastDocument>& documents);
    void resolve(const EntryPtr& entry, const LastDocument* last, bool newest,
                 const QHash<qint64, LastDocument>& documents);
    // The register made the task's document: stored as the task's outcome.
    void attach(const EntryPtr& entry, const LastDocument& last);
    // The register never got the task: it goes once more, its execution's
    // journal row saying so.
    void sendAgain(const EntryPtr& entry);
    // The register never got the task: the entry is as if never handed over
    // (its next delivery passes the gate anew); `again`: it goes once more,
    // and its execution's journal row says so.
    void notReached(const EntryPtr& entry, bool again);
    // The journal row of an execution of the entry's task that never reached
    // the register says that the task went once more.
    void markSentAgain(const EntryPtr& entry, const QString& journalUuid);
    // A person must check the register for the task; `look`: what to look for
    // on the register (OutcomeResolver::lookForText; empty: the reason
    // alone); `answer`: the register's answer that the row keeps for the person.
    void flag(const EntryPtr& entry, const QString& reason, const LastDocument* last, const QString& look = {},
              const QJsonObject* answer = nullptr);
    // The gates waiting for the answer of the register's last task go on.
    void releaseAwaiting(const EntryPtr& entry);
    // The gate of one task once the counter it needs is known: false when the
    // task waits for a question of the register (held).
    bool openGate(const EntryPtr& entry, QString* error);
    void hold(const EntryPtr& entry);
    // Whether the task makes a fiscal document whose counter is worth a question.
    static bool makesDocument(const Entry& entry);
    // The answers the store could not take: kept, offered again on a timer.
    struct Unstored;
    void keepUnstored(const EntryPtr& entry, const IDevice::PromiseAnswer& answer, std::exception_ptr failure);
    void storeUnstored();
    // Empties the side file once nothing it holds waits for the store.
    void forgetKeptAnswers();
    void addCheck(const QString& deviceUuid, const QString& entryUuid, const QString& text);
    void entryEnded(const EntryPtr& entry);
    void entryStarted(const EntryPtr& entry);
    QList<AnswerHandler> handlersOf(const TaskContext& context) const;
    // The context the handlers get: the entry's, with what the run learnt.
    static TaskContext outcomeContext(const EntryPtr& entry);
    // Once the receipt of `context` has its fiscal record (`stored`) or is
    // flagged for a check, the journal rows of its earlier failed sales are
    // closed (none may be repeated into a second document), `keep` left as it is.
    static void closeReceiptRows(JournalWriter::Batch& batch, const TaskContext& context, const QString& keep,
                                 bool stored, qint64 now);

    // Takes up the rows an earlier run left (recover()).
    void resume(const QList<QueueRow>& rows);

    void submitHere(const EntryPtr& entry);
    // The store could not take the entry's queue row: the task never went,
    // the entry ends and its caller fails with `failure`.
    void notQueued(const EntryPtr& entry, std::exception_ptr failure);
    // Hands the entry's task to its register; the entry's outcome finishes
    // with the answer once stored, or the failure.
    void deliver(const EntryPtr& entry);
    // One delivery: the register's future (a ready answer when the register is gone).
    QFuture<IDevice::PromiseAnswer> handOver(const EntryPtr& entry);
    // The entry's register with the dispatch gate on and the entry in flight
    // there; null when the register is gone.
    IDevice* gatedDevice(const EntryPtr& entry);
    // The register's answer to the first delivery.
    void answered(const EntryPtr& entry, const KktPrintingShared::Settled<IDevice::PromiseAnswer>& settled);
    // The deliveries after a first one that did not reach the register.
    void retry(const EntryPtr& entry);
    // A task taken up after a restart that did not reach the register: offered
    // again after `pauseMs`, the pause doubling each time.
    void offerAgain(const EntryPtr& entry, int pauseMs);
    // The register failed the task with an exception (or cancelled it): the
    // caller gets that, and the queue keeps nothing of the task.
    void abandon(const EntryPtr& entry, const std::exception_ptr& error);
    void complete(const EntryPtr& entry, const IDevice::PromiseAnswer& answer);
    QFuture<void> gate(const QString& deviceUuid, const QSharedPointer<ITask>& task);
    void forget(const EntryPtr& entry);
    // The entry's queue row is gone from the store (GUI thread).
    void rowRemoved(const QString& uuid);
    void forgetRemovedRows();
    // The writer's report on a row's removal, passed on to rowRemoved().
    JournalWriter::Done removalReport(const QString& uuid) const;
    IDevice::PromiseAnswer noDeviceAnswer(const EntryPtr& entry) const;
    // The end of a task as its journal row: the row the start wrote, or a
    // new one. With `completed` the row completes with `answer` (its error
    // cleared); else it ends with the error; `keepCompletion` leaves a row
    // that completed completed (a check of its answer). False, without a
    // write, when the row tells that the task completed and neither is asked.
    struct JournalEnd
    {
        QString journalUuid;
        QString deviceUuid;
        QString deviceName;
        QString taskName;
        QString body;
        int errorCode = 0;
        QString errorText;
        int userId = 0;
        qint64 now = 0;
        bool completed = false;
        QString answer;
        bool keepCompletion = false;
    };
    static bool writeJournalEnd(JournalWriter::Batch& batch, const JournalEnd& end);
    // Ends the journal row of a task's execution with the answer when the
    // row is still open: its own end never reached the store (the disk was
    // full, or the program stopped between the two), and the outcome's
    // transaction is then the last that knows the answer.
    static void endOpenRun(JournalWriter::Batch& batch, const QString& journalUuid,
                           const IDevice::PromiseAnswer& answer, qint64 now);
    // The end of a queued task (its stored form) as a person decided it.
    static JournalEnd decisionEnd(const QString& journalUuid, const QString& deviceUuid, const QString& form, int code,
                                  const QString& text, int userId, qint64 now);
    // The journal row an entry's outcome belongs to, as a JournalEnd.
    JournalEnd journalEndOf(const EntryPtr& entry) const;
    // Runs the handlers and retires the queue row in one write (a finding of
    // theirs keeps it as a check); `journal`, when it names a row, completes
    // that row with the answer too.
    QFuture<void> storeOutcome(const QList<AnswerHandler>& handlers, const QString& uuid, const TaskContext& context,
                               const IDevice::PromiseAnswer& answer, const JournalEnd& journal,
                               std::shared_ptr<QStringList> findings = {});
    // An answer's outcome the writer stored (`done`) or could not store.
    struct StoredOutcome
    {
        EntryPtr entry;
        IDevice::PromiseAnswer answer;
        QStringList findings;
        std::exception_ptr failure;
        bool done = false;
    };
    void stored(const StoredOutcome& outcome);
    // Stores the answer's outcome (the handlers, the row's end, `journal`
    // when it names a row); stored() hears how it went.
    void storeAnswer(const EntryPtr& entry, const IDevice::PromiseAnswer& answer, const JournalEnd& journal);
    // What the register card shows for a task to check: its receipt, else its name.
    static QString checkLabel(const EntryPtr& entry);
    // Rewrites the file of marks on a thread of the pool once it has grown.
    void compactMarks();

    BaseFactory* m_registers;
    JournalWriter* m_writer;
    // The entries whose queue row is committed, on their way to the GUI thread.
    std::shared_ptr<Committed> m_committed;
    QHash<QString, AnswerHandler> m_handlers;
    QHash<QString, ConfirmHandler> m_confirmHandlers;
    QHash<QString, HeldHandler> m_heldHandlers;
    AnswerReader m_answerReader;
    QHash<QString, std::shared_ptr<Register>> m_state;
    // Per receipt: the entries of this run not yet ended (receiptState());
    // per repeated journal row: how many.
    QHash<QString, QList<EntryPtr>> m_receiptEntries;
    QHash<QString, int> m_busyRepetitions;
    // Per register: the entries a person must check, with their texts.
    QHash<QString, QMap<QString, QString>> m_checks;
    QHash<QString, std::shared_ptr<Unstored>> m_unstored;
    QTimer m_storeRetry;
    bool m_toldStoreFull = false;
    int m_attempts = 3;
    int m_delayMs = 1000;
    int m_longestPauseMs = 60000;
    // Tasks handed to a register and not yet answered, by task object.
    QHash<InFlightKey, EntryPtr> m_inFlight;
    // Per register: the device object its dispatch gate was set on.
    QHash<QString, QPointer<IDevice>> m_gated;
    // The kept entries not yet ended, by queue row.
    QHash<QString, EntryPtr> m_entries;
    // Per register: the service's task its driver has now.
    QHash<QString, Executing> m_executing;
    // The queue entries of this run (submitted or taken up): recover() leaves
    // them alone, so that a task is never delivered twice. An entry stays
    // until its row is gone from the store and no recovery that may have read
    // the row is still under way.
    QSet<QString> m_known;
    // Rows gone while a recovery was under way: forgotten after it.
    QStringList m_removedRows;
    // The recoveries started (recover()) that have not yet taken up their rows.
    int m_recoveriesUnderWay = 0;
    DispatchMarks m_marks;
    AnswerKeep m_answerKeep;
    // The answers earlier runs kept whose rows recover() has not yet taken up.
    QHash<QString, QByteArray> m_keptAnswers;
    // Of those, the ones whose outcome is being stored now.
    int m_keptStoring = 0;
    QFuture<void> m_compaction;
};

// A document the register made is stored already for another task: it is
// not attached a second time (AnswerHandler throws it).
class StoredElsewhereException : public AppException
{
public:
    explicit StoredElsewhereException(const QString& text) : m_text(text) {}
    VL_EXCEPTION_PROTOCOL(StoredElsewhereException)
    QString message() const override { return m_text; }

private:
    QString m_text;
};

// The answer of a register that could not be reached before the gate: the
// task was not delivered and may be offered again.
class NotDeliveredException : public AppException
{
public:
    explicit NotDeliveredException(const IDevice::PromiseAnswer& answer) : m_answer(answer) {}
    VL_EXCEPTION_PROTOCOL(NotDeliveredException)
    QString message() const override { return m_answer.error; }
    const IDevice::PromiseAnswer& answer() const { return m_answer; }

private:
    IDevice::PromiseAnswer m_answer;
};

} // namespace Kkt
