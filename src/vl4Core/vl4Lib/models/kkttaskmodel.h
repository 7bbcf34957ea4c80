#pragma once

#include "entities/kkttask.h"
#include "models/recordlistmodel.h"
#include "services/kkt/taskstates.h"

#include <QPointer>
#include <QString>

class UserModel;

// The journal of fiscal-register tasks (table "kkt_task") and, beside it, the
// fiscal tasks still waiting in the queue for their register (table
// "kkt_task_queue": not yet handed to it, no journal row yet), most recently
// changed first. A waiting task is a row of its own: its queue entry's uuid,
// its register, the name of its task, the queued task as its body, and the
// code QueuedCode (role "isQueued"); the task manager may cancel it
// (Kkt::Service::cancelQueuedTask) but not repeat it. The tasks a person must
// check on their register (code NeedsCheckCode, not completed) come first.
// A sale whose outcome is not known (role "outcomeUnknown") is one to check
// on the register, as a flagged one is, unless its receipt has its fiscal
// record already (role "receiptRecorded").
// A task a person checked (code CheckedCode) names the person who decided
// (role "checkedBy", their name from the user list; "" for none): the
// decision's text gives that person's id, which its error text shows as the
// name. The person who made the task (created_by) may be another.
class KktTaskModel : public RecordListModel<KktTask>
{
    Q_OBJECT

public:
    // The code of a row that stands for a task waiting in the queue.
    static constexpr int QueuedCode = Kkt::JournalCode::Queued;
    // The codes of a task a person must check on the register, and of one
    // a person checked (Kkt::TaskDispatcher's).
    static constexpr int NeedsCheckCode = Kkt::JournalCode::NeedsCheck;
    static constexpr int CheckedCode = Kkt::JournalCode::Checked;
    static constexpr int ErrorMessageRole = 265;
    static constexpr int CheckedByRole = 271;
    // A sale's row whose outcome is not known (Kkt::UnknownSale): checked on
    // the register, never repeated; and whether its linked receipt has its
    // fiscal record (nothing to check then).
    static constexpr int OutcomeUnknownRole = 272;
    static constexpr int ReceiptRecordedRole = 273;

    explicit KktTaskModel(QObject* parent = nullptr);

    static bool isQueued(const KktTask& task) { return !task.is_completed && task.error_code == QueuedCode; }

    // Where the names of the people who checked tasks come from.
    void setUsers(UserModel* users) { m_users = users; }

    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QHash<int, QByteArray> roleNames() const override;

    // Deletes the completed tasks changed more than `day` days ago; a task
    // that has not run (or not yet succeeded) stays.
    VoidFuture removeOldEntity(int day = 0) override;

    // A copy of the first loaded task with that uuid (exact), or an empty one; any thread.
    KktTask getByUuid(const QString& uuid) const;

private:
    // Where a decision's text names the person who decided, by id: the part
    // of the text (at, length), the id, and that part with "%1" in place of
    // the id; `at` is -1 where the text names nobody.
    struct Decider
    {
        qsizetype at = -1;
        qsizetype length = 0;
        int id = 0;
        QString tail;
    };
    static Decider deciderOf(const QString& text);
    // "last first" of the user with the id, or "" when there is none.
    QString userName(int id) const;

    QPointer<UserModel> m_users;
};
