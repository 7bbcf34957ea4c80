#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QString>
#include <QStringList>

namespace Kkt {

// What a fiscal task carries beside the task itself, from the caller to the
// handlers that store its outcome: kept with its queue row
// ("kkt_task_queue".context) and with a failed sale's journal row
// ("kkt_task_receipt".context), as a JSON object. This is the one place that
// spells its keys; keys it does not know are kept as they came.
struct TaskContext
{
    // Declared so that the struct is no aggregate: a braced list of key and
    // value ({{"fiscal_type", "sell"}}) would otherwise fill its first field.
    TaskContext() = default;

    // "handler": the answer handlers that store the outcome, one name or a
    // list run in its order (listed: stored as a list even with one name).
    QStringList handlers;
    bool handlersListed = false;
    // "receipt_uuid", "receipt_number": the receipt a sale registers and the
    // number of its order; "fiscal_type": the receipt's fiscal type.
    QString receiptUuid;
    QString receiptNumber;
    QString fiscalType;
    // "total": the receipt's total in kopecks as the sale stated it (-1 none).
    qint64 total = -1;
    // "family", "kkt_uuid": the register the task was given to (-1/empty none).
    int family = -1;
    QString deviceUuid;
    // "journal_uuid": the journal row a repetition repeats.
    QString repeatedJournalUuid;
    // What the run learnt, as the handlers get it: "doc_before" (the
    // register's counter when the task went, -1 unknown) and
    // "run_journal_uuid" (the journal row of its execution).
    qint64 docBefore = -1;
    QString runJournalUuid;
    // The keys this form does not know (and known keys whose value had
    // another form), as they came.
    QJsonObject others;

    bool isEmpty() const;
    bool isSale() const { return !receiptUuid.isEmpty(); }
    bool isRepetition() const { return !repeatedJournalUuid.isEmpty(); }
    // The journal row that shows the task's outcome to a person: the
    // repeated row of a repetition, else the row of its execution.
    QString flaggedJournalUuid() const { return isRepetition() ? repeatedJournalUuid : runJournalUuid; }

    QJsonObject toJson() const;
    QByteArray toText() const;
    // Reads the object; a known key whose value has another form is left
    // out of its field (kept in `others`) and named in `error`.
    static TaskContext fromJson(const QJsonObject& object, QString* error = nullptr);
    // Reads a stored text; one that is not a JSON object gives an empty
    // context and the reason in `error`.
    static TaskContext fromText(const QByteArray& text, QString* error = nullptr);

    bool operator==(const TaskContext& other) const = default;
};

} // namespace Kkt
