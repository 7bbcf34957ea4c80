#pragma once

#include "devices/kkt/lastdocument.h"

#include <QJsonObject>
#include <QString>

namespace Kkt {

class ITask;

// Decides what became of a fiscal task that reached a register without an
// answer that can be trusted (a kill, a lost or spoiled reply, a closed
// connection, a full store), from what the register says of its last
// document (LastDocumentTask) and the register's document counter recorded
// when the task was sent:
// - the register made the task's document: it is attached to the task (the
//   receipt's fiscal record is the register's document);
// - the register proves it never got the task (its counter has not moved
//   and no document is open): the task is sent once more;
// - anything else (no answer, an open document, a counter that moved by more
//   than one, went back or was not known, a document that is not the task's,
//   or one stored already for another task): a person checks the register.
// A counter recorded too low can only ever lead to a check, never to a second
// document: only a counter equal to the register's sends the task again.
class OutcomeResolver
{
public:
    // The document the task makes on the register, as far as the task tells.
    struct Expected
    {
        // A LastDocument type; empty when the task makes no document the
        // register names (a custom task, an X report, the clock).
        QString documentType;
        // Kopecks; -1 when the task states no total.
        qint64 total = -1;
    };

    enum class Verdict { Attach, SendAgain, Check };
    enum class Reason {
        Made,            // the register made the task's document
        NotMade,         // the counter stands where it stood before the send
        NoAnswer,        // the register did not answer the question
        OpenDocument,    // a document is open on the register
        NoCounter,       // the register did not tell its counter
        CounterUnknown,  // the counter before the send is not known
        CounterBack,     // the register's counter is below the one before the send
        MoreDocuments,   // more than one document came since the send
        OtherDocument,   // one document came, but not the task's (or it cannot be told)
        StoredElsewhere, // that document is stored already for another task
    };
    struct Decision
    {
        Verdict verdict = Verdict::Check;
        Reason reason = Reason::NoAnswer;
    };

    // `last` is null when the register did not answer; `before` is the
    // counter recorded with the sent mark (-1: unknown); `storedElsewhere`
    // tells that the register's last document is stored for another task.
    static Decision decide(const Expected& expected, qint64 before, const LastDocument* last,
                           bool storedElsewhere);

    // What the task makes: its kind (a receipt by its type and correction
    // flag), its total (a receipt's positions, a cash movement's sum); for a
    // custom task (a repetition) the receipt's "fiscal_type" and "total" of
    // the context.
    static Expected expectedOf(const ITask* task, const QJsonObject& context);
    // The LastDocument type of a receipt_fiscal type ("sell" ...); empty for
    // the purchase kinds, which the register's answer does not name.
    static QString documentTypeOfFiscal(const QString& fiscalType);

    // The user text of a reason (for the journal row and the register card).
    static QString reasonText(Reason reason);
};

} // namespace Kkt
