/*
 * Loads journal rows and waiting queue rows as one list, then arrangeRows() fills in what the SQL
 * leaves out: the names of queued tasks, and whether the receipt of a sale with an unknown outcome
 * is already recorded. data() leaves most roles to the base class, but works out the checker's
 * name, and the error text that shows it, on each call. For that, deciderOf() finds the person's
 * id in the stored text and userName() looks it up in the user list.
 */
#include "models/kkttaskmodel.h"

#include "models/usermodel.h"
#include "services/kkt/kkttexts.h"
#include "services/kkt/taskcodec.h"
#include "services/kkt/unknownsale.h"

#include <QJsonDocument>
#include <QRegularExpression>
#include <QSet>
#include <QSqlQuery>

#include <algorithm>

namespace {

using Record = KktTask;

// The task names of the queued rows, read from the queued tasks.
void nameQueuedTasks(QList<Record>& rows)
{
    for (Record& row : rows) {
        if (!KktTaskModel::isQueued(row))
            continue;
        // The SQL gives a queued row an empty name and puts the task's JSON in body, so the name
        // has to be decoded from there. It stays empty when decoding yields no task.
        const QSharedPointer<Kkt::ITask> task =
            Kkt::TaskCodec::decode(QJsonDocument::fromJson(row.body.toUtf8()).object(), nullptr);
        if (task)
            row.name = task->name();
    }
}

bool outcomeUnknown(const Record& row)
{
    return Kkt::UnknownSale::is(row.name, row.is_completed, row.error_code);
}

// The sales whose outcome is not known and whose linked receipt has its
// fiscal record: asked of the store (on the load's thread) only when the
// load has such a sale.
void markRecordedReceipts(QList<Record>& rows)
{
    if (std::none_of(rows.cbegin(), rows.cend(), outcomeUnknown))
        return;
    // Holds the journal uuids of all linked receipts that have a fiscal record, not just those of
    // this load; the loop below picks out the rows concerned.
    QSet<QString> recorded;
    QSqlQuery query = AsyncSQLQuery::execHere(
        QStringLiteral("SELECT r.journal_uuid FROM kkt_task_receipt r WHERE EXISTS (SELECT 1 FROM receipt_fiscal f "
                       "WHERE f.receipt_uuid = json_extract(r.context, '$.receipt_uuid'))"));
    while (query.next())
        recorded.insert(query.value(0).toString());
    query.finish();
    for (Record& row : rows)
        row.receiptRecorded = outcomeUnknown(row) && recorded.contains(row.uuid);
}

void arrangeRows(QList<Record>& rows)
{
    // Names come first because outcomeUnknown(), used by the second step, reads row.name.
    nameQueuedTasks(rows);
    markRecordedReceipts(rows);
}

const ModelDefinition<Record>& modelDefinition()
{
    // The two SELECTs are matched by position and take their column names from the first, so
    // q.task lands in body and -14 in error_code. The LEFT JOIN keeps a queued task whose register
    // is not in kkt, with an empty register name. The first sort term is 1 for a task to check and
    // 0 otherwise: such a task changed at 100 comes before an ordinary one changed at 200.
    static const ModelDefinition<Record> definition{
        .tag = "[MODEL][KKTTASK]",
        .file = "kkttaskmodel.cpp",
        // The journal's rows, and the queued tasks that have none yet (not
        // handed to their register: still queued, no journal row linked),
        // with the code QueuedCode; the tasks to check on their register
        // (NeedsCheckCode, not completed) first.
        .loadSql = "SELECT * FROM ("
                   "SELECT uuid, kkt_uuid, kkt_name, name, body, answer, error_code, error_message, is_completed,"
                   " completed_at, created_by, created_at, updated_at FROM kkt_task"
                   " UNION ALL"
                   " SELECT q.uuid, q.kkt_uuid, COALESCE(k.name, ''), '', q.task, '', -14, '', 0, 0,"
                   " 0, q.created_at, q.updated_at"
                   " FROM kkt_task_queue q LEFT JOIN kkt k ON k.uuid = q.kkt_uuid"
                   " WHERE q.state = 0 AND COALESCE(q.journal_uuid, '') = '')"
                   " ORDER BY (COALESCE(error_code, 0) = -15 AND COALESCE(is_completed, 0) = 0) DESC, updated_at DESC;",
        .roles = {
            VL_FIELD_ROLE(257, "uuid", uuid),
            VL_FIELD_ROLE(258, "kktUuid", kkt_uuid),
            VL_FIELD_ROLE(259, "kktName", kkt_name),
            VL_FIELD_ROLE(260, "taskName", name),
            VL_FIELD_ROLE(261, "jsonTask", body),
            VL_FIELD_ROLE(262, "jsonAnswer", answer),
            VL_FIELD_ROLE(263, "isCompleted", is_completed),
            VL_FIELD_ROLE(264, "errorCode", error_code),
            VL_FIELD_ROLE(KktTaskModel::ErrorMessageRole, "errorMessage", error_message),
            VL_FIELD_ROLE(266, "completedAt", completed_at),
            VL_FIELD_ROLE(267, "createdBy", created_by),
            VL_FIELD_ROLE(268, "createdAt", created_at),
            VL_FIELD_ROLE(269, "updatedAt", updated_at),
            ModelRole<Record>{270, "isQueued", [](const Record& r) { return QVariant(KktTaskModel::isQueued(r)); }},
            ModelRole<Record>{KktTaskModel::OutcomeUnknownRole, "outcomeUnknown",
                              [](const Record& r) { return QVariant(outcomeUnknown(r)); }},
            VL_FIELD_ROLE(KktTaskModel::ReceiptRecordedRole, "receiptRecorded", receiptRecorded),
        },
        .arrange = &arrangeRows,
    };
    return definition;
}

} // namespace

KktTaskModel::KktTaskModel(QObject* parent)
    : RecordListModel<KktTask>(modelDefinition(), parent)
{
}

// Age counts from updated_at, so a later change to a completed task starts its period again. A
// null is_completed counts as not completed, and the row stays.
VoidFuture KktTaskModel::removeOldEntity(int day)
{
    return runLogged(
        QStringLiteral(" DELETE FROM kkt_task  WHERE (updated_at < strftime('%s', 'now', '-' || ? || ' day'))"
                       " AND IFNULL(is_completed, 0) <> 0"), {day},
        definition().tag, definition().file);
}

KktTask KktTaskModel::getByUuid(const QString& uuid) const
{
    return findFirst([&uuid](const KktTask& task) { return task.uuid == uuid; });
}

QString KktTaskModel::userName(int id) const
{
    // m_users is a QPointer: it is null before setUsers() and again once the user model is
    // destroyed.
    if (id == 0 || !m_users)
        return {};
    const User user = m_users->getById(id);
    if (user.id == 0)
        return {};
    // Trimming removes the stray space when one of the two names is empty.
    return QStringLiteral("%1 %2").arg(user.lastname, user.firstname).trimmed();
}

QVariant KktTaskModel::data(const QModelIndex& index, int role) const
{
    if (role != CheckedByRole && role != ErrorMessageRole)
        return RecordListModel<KktTask>::data(index, role);
    const KktTask task = recordAt(index.row());
    // An empty uuid marks the empty record got for a row that does not exist.
    const bool checked = task.error_code == CheckedCode && !task.uuid.isEmpty();
    const Decider decider = checked ? deciderOf(task.error_message) : Decider();
    const QString name = decider.at >= 0 ? userName(decider.id) : QString();
    if (role == CheckedByRole)
        return name;
    // Without a name the stored text is shown unchanged, with the id in it.
    if (name.isEmpty())
        return task.uuid.isEmpty() ? QVariant() : QVariant(task.error_message);
    QString text = task.error_message;
    // Just the stretch that was found is replaced, so similar words in the typed reason stay as
    // they are.
    text.replace(decider.at, decider.length, decider.tail.arg(name));
    return text;
}

KktTaskModel::Decider KktTaskModel::deciderOf(const QString& text)
{
    // The part of the decision's text after the reason, with the person's
    // id: as this run says it, or as the text was first written (a decision
    // taken in another language). The last one is the decision's: the reason
    // the person typed comes before it.
    Decider found;
    const char* source = KktTexts::CheckDecidedBy;
    for (const QString& decided : {KktTexts::tr(source), QString::fromUtf8(source)}) {
        // For a wording "A %2 B %3 C" the tail is " B %3 C". The text "A x B 7 C" then matches at
        // 3 with length 6, giving id 7 and the tail " B %1 C".
        const qsizetype reasonAt = decided.indexOf(QLatin1String("%2"));
        const QString tail = reasonAt < 0 ? QString() : decided.mid(reasonAt + 2);
        const qsizetype idAt = tail.indexOf(QLatin1String("%3"));
        // A wording without %2, or with no %3 after it, cannot locate an id and is skipped.
        if (idAt < 0)
            continue;
        // Both fixed parts are escaped, so punctuation in the wording is matched literally.
        const QRegularExpression pattern(QRegularExpression::escape(tail.left(idAt)) + QStringLiteral("(\\d+)")
                                         + QRegularExpression::escape(tail.mid(idAt + 2)));
        QRegularExpressionMatchIterator matches = pattern.globalMatch(text);
        while (matches.hasNext()) {
            const QRegularExpressionMatch match = matches.next();
            // found.at starts at -1, so a match at 0 counts. When both wordings match at the same
            // place, the current language's match is kept.
            if (match.capturedStart() <= found.at)
                continue;
            found.at = match.capturedStart();
            found.length = match.capturedLength();
            // Digits too large for an int give 0, for which userName() returns "", so the stored
            // text is shown as it is.
            found.id = match.captured(1).toInt();
            found.tail = QString(tail).replace(QLatin1String("%3"), QLatin1String("%1"));
        }
    }
    return found;
}

QHash<int, QByteArray> KktTaskModel::roleNames() const
{
    // CheckedByRole is not in the model definition, whose getters see just the record, while this
    // name needs the user list. It is therefore named here and answered in data().
    QHash<int, QByteArray> names = RecordListModel<KktTask>::roleNames();
    names.insert(CheckedByRole, QByteArrayLiteral("checkedBy"));
    return names;
}

// The load's SQL (run without bound values) names these.
static_assert(KktTaskModel::QueuedCode == -14, "the load's SQL gives queued rows this code");
static_assert(KktTaskModel::NeedsCheckCode == -15, "the load's SQL puts rows of this code first");
// If one of these constants changes, the build stops here until the number written in the SQL and
// its assertion are brought into line.
static_assert(Kkt::QueueState::Queued == 0, "the load's SQL takes the queued rows by this state");
