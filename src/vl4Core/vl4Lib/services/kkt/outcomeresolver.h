#pragma once

#include "devices/kkt/lastdocument.h"
#include "services/kkt/taskcontext.h"

#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QString>

namespace Kkt {

class ITask;

// Decides what became of a fiscal task that reached a register without an
// answer that can be trusted (a kill, a lost or spoiled reply, a closed
// connection, a full store), from what the register says of its last
// document (LastDocumentTask) and the register's document counter recorded
// when the task was sent:
// - the register made the task's document: it is attached to the task (the
//   receipt's fiscal record is the register's document). A receipt is the
//   task's only when the document names this very sale: it carries the sale's
//   mark (BaseSellTask::saleMark), read back by the document's number, and
//   everything else the register tells of it agrees. Another terminal may
//   share the register and sell a receipt of the same positions, payments and
//   cashier, and no register can be known to serve this terminal alone (one on
//   the network is reached by every terminal of the venue, one on a serial
//   line through the driver's remote server), so a receipt or a cash movement
//   is never attached on its content alone. A shift's opening or closing is
//   the register's state, whoever asked for it: its type suffices;
// - the register proves it never got the task (its counter has not moved, no
//   document is open, and the request can no longer be executed: the question
//   went after the task over a link the register answers in order): the task
//   is sent once more;
// - anything else (no answer, an open document, a counter that moved by more
//   than one, went back or was not known, a request the register may still
//   execute, a document that is not the task's or cannot be told to be, or one
//   stored already for another task): a person checks the register.
// A counter recorded too low can only ever lead to a check, never to a second
// document: only a counter equal to the register's sends the task again.
//
// An unmoved counter proves that the register never got the request only
// where the request can no longer reach it: the question went after it over
// the same link, which the register answers in order. A register whose
// requests take connections of their own, with no order between them, may
// read a request given up on at any time later (nothing bounds how long the
// network holds its bytes or how late a busy register reads them): there an
// unmoved counter proves nothing, however long the service waited, nor does a
// receipt of ours found open and cancelled by the question
// (LastDocument::cancelledOpen): a command given up on (another position, the
// closing one) may still come and land in a receipt sent again in its place.
// (A task nothing of whose request was written never gets here: its driver
// says so, AnswerCode::NotSent.) The caller tells which holds (Request).
//
// Where the register reads its documents back by number with the sale's
// mark, the documents made since the send are all read (decideAmong): the
// task's document is the one of them that names its sale.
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
        // A receipt's positions, the sum it pays otherwise than in cash (-1
        // unknown) and its operator (empty unknown).
        QList<LastDocument::Line> lines;
        qint64 nonCash = -1;
        QString operatorName;
        // The mark the task's receipt carries to the register (empty: none).
        QString saleMark;
    };

    // Whether the request may still be executed by the register once its
    // answer to the question is in (see above): Over where the register
    // answers its link in order.
    enum class Request { Over, MayStillRun };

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
        OtherDocument,   // one document came, and what it tells differs from the task
        StoredElsewhere, // that document is stored already for another task
        MayStillRun,     // the counter has not moved, but the request may still reach the register later
        KindAndTotalOnly, // one document came, and the register tells only its type and total
        ContentUnknown,  // one document came, and the register tells nothing of what it is
        OtherSale,       // one document came, and its sale's mark is another's (or it carries none)
        NotNamed,        // one document came with the task's content, but nothing of it names this sale
        NoneNamed,       // several documents came, read back, and none of them names this sale
        SeveralNamed,    // several documents came, read back, and more than one names this sale
    };
    struct Decision
    {
        Verdict verdict = Verdict::Check;
        Reason reason = Reason::NoAnswer;
    };

    // `last` is null when the register did not answer; `before` is the
    // counter recorded with the sent mark (-1: unknown); `storedElsewhere`
    // tells that the register's last document is stored for another task.
    static Decision decide(const Expected& expected, qint64 before, const LastDocument* last, bool storedElsewhere,
                           Request request);
    // As decide, where the register read back the documents made since the
    // send: `documents` holds those it read, by number (the last document
    // among them or not). Where they are all there and more than one came,
    // the task's document is the one that names its sale (its mark, its
    // content agreeing): attached (`*chosen` its number); none or more than
    // one is a check. Otherwise as decide.
    static Decision decideAmong(const Expected& expected, qint64 before, const LastDocument* last,
                                const QHash<qint64, LastDocument>& documents, Request request, qint64* chosen);
    // Whether the document names the task's sale: it carries the sale's mark
    // (read back whole) and nothing of it differs from the task.
    static bool names(const Expected& expected, const LastDocument& document);

    // What the task makes: its kind (a receipt by its type and correction
    // flag), its total (a receipt's positions, a cash movement's sum); for a
    // custom task (a repetition) the receipt's "fiscal_type" and "total" of
    // the context.
    static Expected expectedOf(const ITask* task, const TaskContext& context);
    // The LastDocument type of a receipt_fiscal type ("sell" ...); empty for
    // the purchase kinds, which the register's answer does not name.
    static QString documentTypeOfFiscal(const QString& fiscalType);

    // The user text of a reason (for the journal row and the register card).
    static QString reasonText(Reason reason);
    // Whether a person, to settle the reason, looks on the register for the
    // task's document itself (the register could not tell whether it made it).
    static bool asksForDocument(Reason reason);
    // What the person is told to look for, where asksForDocument: the text
    // with the reason (%1) and the receipt (%2, "чек заказа №5").
    static QString lookForText(Reason reason);
};

} // namespace Kkt
