// What an earlier run left in the queue, taken up after a restart.

#include "services/kkt/taskdispatcher_p.h"

namespace Kkt {

QFuture<void> TaskDispatcher::recover()
{
    QFuture<QList<QueueRow>> rows = QtConcurrent::run([] {
        QSqlQuery query = AsyncSQLQuery::execHere(
            QStringLiteral("SELECT q.uuid, q.kkt_uuid, q.task, q.context, q.state, q.journal_uuid, q.answer, "
                           "q.doc_before, t.is_completed, t.answer FROM kkt_task_queue q "
                           "LEFT JOIN kkt_task t ON t.uuid = q.journal_uuid AND COALESCE(q.journal_uuid, '') <> '' "
                           "ORDER BY q.created_at, q.rowid"));
        QList<QueueRow> found;
        while (query.next()) {
            QueueRow row;
            row.uuid = query.value(0).toString();
            row.deviceUuid = query.value(1).toString();
            row.form = query.value(2).toString();
            row.context = TaskContext::fromText(query.value(3).toString().toUtf8(), &row.contextError);
            row.state = queueState(query.value(4));
            row.journalUuid = query.value(5).toString();
            row.answer = parsed(query.value(6).toString());
            row.docBefore = query.value(7).isNull() ? -1 : query.value(7).toLongLong();
            row.journalCompleted = query.value(8).toInt() != 0;
            row.journalAnswer = query.value(9).toString();
            found.append(row);
        }
        query.finish();
        return found;
    });
    const QPointer<TaskDispatcher> self(this);
    const QFuture<void> recovery = vl::then(rows, vl::guiContext(), [self](const QList<QueueRow>& found) {
        if (self)
            self->resume(found);
    });
    // Rows gone meanwhile are forgotten once the last recovery under way has
    // taken up what it read, however it ended.
    ++m_recoveriesUnderWay;
    vl::onFinished(recovery, this, [this](const QFuture<void>&) {
        if (--m_recoveriesUnderWay == 0)
            forgetRemovedRows();
    });
    return recovery;
}

void TaskDispatcher::resume(const QList<QueueRow>& found)
{
    const QSet<QString> marked = m_marks.marked();
    // The order the marked tasks were sent in (the last mark of each).
    QHash<QString, qsizetype> sentAt;
    const QStringList order = m_marks.markOrder();
    for (qsizetype at = 0; at < order.size(); ++at)
        sentAt.insert(order.at(at), at);
    QList<EntryPtr> queued;
    QHash<QString, QList<std::pair<qsizetype, EntryPtr>>> unresolved;
    const auto entryOf = [this](const QueueRow& row, const QSharedPointer<ITask>& task) {
        auto entry = EntryPtr::create();
        entry->uuid = row.uuid;
        entry->deviceUuid = row.deviceUuid;
        entry->task = task;
        entry->context = row.context;
        entry->kept = true;
        entry->persistent = true;
        entry->pauseMs = m_delayMs;
        entry->journalUuid = row.journalUuid;
        entry->result = std::make_shared<AnswerOutcome>();
        m_entries.insert(row.uuid, entry);
        entryStarted(entry);
        return entry;
    };
    for (const QueueRow& read : found) {
        QueueRow row = read;
        // Queued by this run after the rows were read, or taken up already.
        if (m_known.contains(row.uuid))
            continue;
        m_known.insert(row.uuid);
        QString error;
        const QSharedPointer<ITask> task = TaskCodec::decode(parsed(row.form), &error);
        const QString uuid = row.uuid;
        // An answer the store could not take: it is the row's.
        if (const auto kept = m_keptAnswers.constFind(uuid); kept != m_keptAnswers.constEnd()) {
            const QJsonObject form = QJsonDocument::fromJson(*kept).object();
            row.state = Answered;
            row.answer = form.value(QStringLiteral("answer")).toObject();
            if (row.journalUuid.isEmpty())
                row.journalUuid = form.value(QStringLiteral("journal_uuid")).toString();
            if (row.docBefore < 0)
                row.docBefore = form.value(QStringLiteral("doc_before")).toInteger(-1);
        }
        if (row.state == Check || row.state == StoredCheck) {
            // Kept until a person resolves it.
            const EntryPtr shown = EntryPtr::create();
            shown->task = task;
            shown->context = row.context;
            addCheck(row.deviceUuid, uuid, checkLabel(shown));
            continue;
        }
        if (!row.contextError.isEmpty()) {
            // Without what it carried (its receipt, its handlers) its outcome
            // could not be stored as asked: it is neither sent nor stored
            // blind, a person checks the register; an answer it has stays
            // with the row.
            VL_LOG_WARNING("[KKT] op=recover status=error entry=", uuid, " msg=", row.contextError);
            const EntryPtr entry = entryOf(row, task);
            entry->moveTo(Entry::Phase::Sent);
            const QJsonObject answer = row.state == Answered ? row.answer : QJsonObject();
            flag(entry, KktTexts::tr(KktTexts::ContextUnreadable).arg(row.contextError), nullptr, QString(),
                 answer.isEmpty() ? nullptr : &answer);
            continue;
        }
        // A row left queued reached its driver when the file holds its
        // mark or a journal row was linked to it. A row whose state cannot
        // be read is taken as sent: sending its task again could register
        // a sale or a deposit twice, so it is resolved by the register. So is
        // every row a run left that a power cut may have ended: its mark may
        // be lost.
        const bool sent = row.state == Sent || row.state == Unreadable
                          || (row.state == Queued
                              && (marked.contains(uuid) || !row.journalUuid.isEmpty() || m_marks.marksMayBeLost()));
        if (row.state == Queued && !sent) {
            if (!task) {
                VL_LOG_WARNING("[KKT] op=recover status=error entry=", uuid, " msg=", error);
                postRemoval(m_writer, uuid, removalReport(uuid));
                continue;
            }
            VL_LOG_INFO("[KKT] op=recover task=", task->name(), " entry=", uuid, " state=queued");
            queued << entryOf(row, task);
            continue;
        }
        const EntryPtr entry = entryOf(row, task);
        entry->moveTo(Entry::Phase::Sent);
        entry->markedSent = row.state != Queued || marked.contains(uuid) || !row.journalUuid.isEmpty();
        const qint64 before = m_marks.documentBefore(uuid);
        entry->before = before >= 0 ? before : row.docBefore;
        if (row.state == Answered || (sent && row.journalCompleted)) {
            // The register's answer reached the store (with the row, or in the
            // journal) before the program stopped: the outcome is stored from it.
            const IDevice::PromiseAnswer answer =
                row.state == Answered
                    ? answerOfForm(row.answer)
                    : IDevice::PromiseAnswer{{}, QJsonDocument::fromJson(row.journalAnswer.toUtf8()), 0, QString()};
            VL_LOG_INFO("[KKT] op=recover entry=", uuid, " state=answered");
            if (m_keptAnswers.contains(uuid)) {
                entry->fromKeep = true;
                ++m_keptStoring;
            }
            complete(entry, answer);
            continue;
        }
        VL_LOG_INFO("[KKT] op=recover entry=", uuid, " state=sent before=", entry->before);
        unresolved[row.deviceUuid].append({sentAt.value(uuid, -1), entry});
    }
    // Earlier runs' kept answers are all with their rows now (or their rows
    // are gone with their outcomes); the file forgets them once they are stored.
    m_keptAnswers.clear();
    forgetKeptAnswers();
    // What the register did with the tasks it got is asked before anything
    // else goes to it: the queued tasks wait at its gate meanwhile.
    for (auto device = unresolved.begin(); device != unresolved.end(); ++device) {
        std::stable_sort(device->begin(), device->end(),
                         [](const auto& one, const auto& other) { return one.first < other.first; });
        Register& state = stateOf(device.key());
        const qint64 lateUntil = lateUntilOf(device.key());
        for (const auto& [at, entry] : std::as_const(*device)) {
            entry->lateUntil = lateUntil;
            state.unresolved.append(entry);
        }
        askWhenDue(device.key(), true);
    }
    for (const EntryPtr& entry : std::as_const(queued))
        deliver(entry);
}

} // namespace Kkt
