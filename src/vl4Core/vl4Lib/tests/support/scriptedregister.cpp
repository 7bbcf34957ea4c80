/*
 * Plays a fiscal register whose behaviour is set by one script shared by all instances.
 * taskExecute() picks an outcome for each task: a refusal, a lost answer, a held or delayed
 * answer, or a plain success through finish(). record() is the moment a document comes into being;
 * it must run once per registered task and before the answer is built, since the answer carries
 * the document's number. Later last-document questions are answered from what record() left in the
 * script and, if one is named, in the memory file.
 */
#include "scriptedregister.h"

#include "firstmakertaskjson.h"

#include "devices/kkt/driverregistry.h"
#include "devices/kkt/lastdocument.h"
#include "devices/kkt/tasks/baseselltask.h"
#include "devices/kkt/tasks/cashintask.h"
#include "devices/kkt/tasks/cashouttask.h"
#include "devices/kkt/tasks/customtask.h"
#include "services/kkt/taskcodec.h"

#include <cmath>

#include <QFile>
#include <QJsonDocument>
#include <QTimer>
#include <QUuid>

namespace {

using Document = Kkt::LastDocument;

// The document a registered task made: its type and total (kopecks).
Document documentOf(const Kkt::ITask& task)
{
    Document document;
    // The casts below rest on the type field alone, so a task's type must match its class.
    switch (task.type) {
    case Kkt::Sell: {
        const auto& receipt = static_cast<const Kkt::BaseSellTask&>(task);
        // Indexed by the operation's integer value, so the order must follow that enumeration; an
        // index outside the list gives Other.
        static const QStringList types{Document::Sell, Document::SellCorrection, Document::SellReturn,
                                       Document::SellReturnCorrection};
        document.documentType = types.value(int(receipt.operation()), Document::Other);
        document.total = receipt.positionsTotal();
        document.fiscalSign = ScriptedRegister::script().sign;
        document.lines = Document::linesOf(receipt);
        document.nonCash = Document::nonCashOf(receipt);
        document.operatorName = receipt.operatorName.simplified();
        document.saleMark = receipt.saleMark;
        document.marksRead = true;
        break;
    }
    case Kkt::CashIn:
        document.documentType = Document::CashIn;
        document.total = static_cast<const Kkt::CashInTask&>(task).sum;
        break;
    case Kkt::CashOut:
        document.documentType = Document::CashOut;
        document.total = static_cast<const Kkt::CashOutTask&>(task).sum;
        break;
    case Kkt::OpenShift:
        document.documentType = Document::OpenShift;
        break;
    case Kkt::CloseShift:
        document.documentType = Document::CloseShift;
        break;
    case Kkt::Custom: {
        // A task the journal repeats: the first maker's JSON task.
        const QJsonObject body = static_cast<const Kkt::CustomTask&>(task).body;
        const QString type = body.value(QStringLiteral("type")).toString();
        for (const QString& known : {Document::Sell, Document::SellReturn, Document::SellCorrection,
                                     Document::SellReturnCorrection, Document::OpenShift, Document::CloseShift}) {
            if (type == known)
                document.documentType = known;
        }
        // The cash types are matched by their JSON spelling, apart from the loop above; a type
        // that neither check knows ends as Other.
        if (type == QLatin1String("cashIn") || type == QLatin1String("cashOut"))
            document.documentType = type;
        if (document.documentType.isEmpty())
            document.documentType = Document::Other;
        // Cash tasks keep their amount under another key than receipts do.
        const QJsonValue total = body.value(type.startsWith(QLatin1String("cash")) ? QStringLiteral("cashSum")
                                                                                   : QStringLiteral("total"));
        // Rounded, not truncated: 0.29 * 100 is 28.999999999999996 in a double, which must give 29
        // kopecks. A missing or non-numeric total counts as 0.
        document.total = total.isDouble() ? qint64(std::llround(total.toDouble() * 100)) : 0;
        if (document.documentType.startsWith(QLatin1String("sell"))) {
            document.fiscalSign = ScriptedRegister::script().sign;
            document.lines = Document::linesOfTask(body);
            document.nonCash = qMax<qint64>(0, Document::nonCashOfTask(body));
            document.operatorName =
                body.value(QStringLiteral("operator")).toObject().value(QStringLiteral("name")).toString().simplified();
            document.saleMark = Document::saleMarkOfTask(body);
            document.marksRead = true;
        }
        break;
    }
    default:
        document.documentType = Document::Other;
        document.total = 0;
        break;
    }
    return document;
}

// A sale, or a first maker JSON task whose body names a receipt.
bool isReceipt(const Kkt::ITask& task)
{
    if (task.type == Kkt::Sell)
        return true;
    if (task.type != Kkt::Custom)
        return false;
    return static_cast<const Kkt::CustomTask&>(task).body.value(QStringLiteral("type")).toString().startsWith(
        QLatin1String("sell"));
}

} // namespace

ScriptedRegister::Script& ScriptedRegister::script()
{
    // Built on first use and kept until the program ends, so counters, callbacks and recorded
    // tasks carry over from one register to the next until they are reset.
    static Script shared;
    return shared;
}

QList<int> ScriptedRegister::depositedSums()
{
    QList<int> sums;
    for (const QSharedPointer<Kkt::ITask>& task : script().tasks) {
        // Only real cash-in tasks pass the cast; a cash-in repeated as a custom JSON task is not
        // counted.
        if (const auto deposit = qSharedPointerDynamicCast<Kkt::CashInTask>(task))
            sums << deposit->sum;
    }
    return sums;
}

void ScriptedRegister::registerDriver(const QString& type)
{
    Kkt::DriverRegistry::instance().add(type, [](const QJsonObject& settings) { return new ScriptedRegister(settings); });
}

ScriptedRegister::ScriptedRegister(const QJsonObject& settings, QObject* parent)
    : Kkt::IDevice(settings, Kkt::Family::Orbek, parent),
      m_status(QSharedPointer<Kkt::CustomTask>::create(QString(), QJsonObject{{QStringLiteral("type"), QStringLiteral("getDeviceStatus")}}))
{
    setConstConnection(true);
    setWorkInterval(1);
    script().instances.append(this);
    // The signal comes from the QObject destructor, when the derived part is already gone, so the
    // lambda may use nothing but the pointer's value.
    connect(this, &QObject::destroyed, [this] { script().instances.removeAll(this); });
}

QFuture<QJsonObject> ScriptedRegister::ofdDiagnostics()
{
    return QtFuture::makeReadyFuture(QJsonObject{{QStringLiteral("notSentCount"), 0}});
}

QFuture<bool> ScriptedRegister::kktConnect()
{
    // Refused attempts count too: with refuseConnections at 2, the third call connects and
    // connectAttempts has grown by 3.
    ++script().connectAttempts;
    if (script().refuseConnections > 0) {
        --script().refuseConnections;
        return QtFuture::makeReadyFuture(false);
    }
    setKktConnected(true);
    return QtFuture::makeReadyFuture(true);
}

QFuture<bool> ScriptedRegister::kktDisconnect()
{
    return QtFuture::makeReadyFuture(true);
}

void ScriptedRegister::taskExecute(const QSharedPointer<Kkt::ITask>& task)
{
    setBusy(true);
    // Compared by pointer, so only this register's own status task gets the fixed answer. It
    // leaves before the script's counters, so a status poll cannot use up a planned failure.
    if (task == m_status) {
        emit _taskExecuted(task, QJsonDocument(QJsonObject{{QStringLiteral("shift"), QStringLiteral("closed")}}), 0, QString());
        setBusy(false);
        return;
    }
    // A question makes no document: it is neither recorded nor journaled, and it has its own
    // failure code, apart from failNext.
    if (task->type == Kkt::LastDocumentQuery) {
        ++script().lastDocumentQuestions;
        const int code = script().lastDocumentCode;
        emit _taskExecuted(task, code == 0 ? QJsonDocument(lastDocument()) : QJsonDocument(), code,
                           code == 0 ? QString() : script().failText);
        setBusy(false);
        return;
    }
    // Stays empty for a task that is not journaled; the branches below test this before they
    // report a journal end, which must carry the same uuid as the start.
    QString journalUuid;
    if (task->journaled) {
        journalUuid = QUuid::createUuid().toString(QUuid::WithoutBraces);
        const QJsonObject request = FirstMakerTaskJson().build(task, 0);
        emit taskStartExecute(journalUuid, task->name(), QJsonDocument(request));
    }
    // The branches are tried in order and each counter falls by one per task. With failNext and
    // unknownNext both at 1, the first task is refused with nothing recorded, and the second is
    // recorded but answered as unknown.
    if (script().failNext > 0) {
        --script().failNext;
        if (!journalUuid.isEmpty())
            emit taskEndExecute(journalUuid, QJsonDocument(), script().failCode, script().failText);
        emit _taskExecuted(task, QJsonDocument(), script().failCode, script().failText);
        setBusy(false);
        return;
    }
    if (script().unknownNext > 0 || script().lostNext > 0) {
        // Registered (or not) and the answer is lost.
        if (script().unknownNext > 0) {
            --script().unknownNext;
            record(task);
        } else {
            // Nothing is recorded here, so the document number stays put. The caller gets the same
            // code as in the branch above and can tell the two apart only by asking for the last
            // document.
            --script().lostNext;
            if (script().onLost)
                script().onLost();
        }
        const QString lost = QStringLiteral("Ответ ККТ потерян");
        if (!journalUuid.isEmpty())
            emit taskEndExecute(journalUuid, QJsonDocument(), Kkt::IDevice::OutcomeUnknownCode, lost);
        emit _taskExecuted(task, QJsonDocument(), Kkt::IDevice::OutcomeUnknownCode, lost);
        setBusy(false);
        return;
    }
    if (script().registerThenHold) {
        // The register printed the document; its answer never comes.
        script().registerThenHold = false;
        record(task);
        m_held = task;
        m_heldJournal = journalUuid;
        // Tells finish() that the document exists already, so a later release() answers without
        // recording it twice.
        m_heldRegistered = true;
        if (script().onHeld)
            script().onHeld(task);
        // Busy stays set on this return, as for the delayed and held tasks below; finish() clears
        // it.
        return;
    }
    if (script().answerDelayMs > 0) {
        record(task);
        m_heldRegistered = true;
        // The document is made at once and only the answer waits. With this register as the
        // timer's context, no answer fires after its destruction. The registered flag belongs to
        // the register, not the task, so it fits one outstanding task at a time.
        QTimer::singleShot(script().answerDelayMs, this, [this, task, journalUuid] { finish(task, journalUuid); });
        return;
    }
    // Unlike registerThenHold, this switch stays on, and the task is not recorded until release()
    // lets finish() do it.
    if (script().hold) {
        m_held = task;
        m_heldJournal = journalUuid;
        if (script().onHeld)
            script().onHeld(task);
        return;
    }
    finish(task, journalUuid);
}

void ScriptedRegister::release()
{
    // Emptied before finishing, so a second release() does nothing.
    const QSharedPointer<Kkt::ITask> task = std::exchange(m_held, {});
    if (task)
        finish(task, m_heldJournal);
}

void ScriptedRegister::record(const QSharedPointer<Kkt::ITask>& task)
{
    script().executed.append(task->name());
    script().tasks.append(task);
    ++script().made;
    // Kept for registers without a memory file; lastDocument() starts from it.
    script().lastMade = documentOf(*task).toJson();
    if (script().onRecorded)
        script().onRecorded();
    // The two callbacks enclose the file write: at onRecorded the script knows the document but
    // the file does not, at onWritten both do.
    if (!script().memoryFile.isEmpty()) {
        QFile memory(script().memoryFile);
        if (memory.open(QIODevice::Append | QIODevice::Text)) {
            // One line per document: the name, a space, compact JSON. documentNumber() counts the
            // line ends and lastDocument() cuts at the first space, so a task name must contain
            // neither.
            memory.write(task->name().toUtf8() + ' '
                         + QJsonDocument(Kkt::TaskCodec::encode(*task)).toJson(QJsonDocument::Compact) + '\n');
            memory.flush();
        }
    }
    if (script().onWritten)
        script().onWritten();
}

QJsonObject ScriptedRegister::lastDocument()
{
    Document document = Document::fromJson(script().lastMade);
    document.openDocument = script().documentOpen ? 1 : 0;
    QSharedPointer<Kkt::ITask> last;
    QFile memory(script().memoryFile);
    if (!script().memoryFile.isEmpty() && memory.open(QIODevice::ReadOnly)) {
        const QList<QByteArray> lines = memory.readAll().split('\n');
        QByteArray line;
        // The text ends with a line break, so the split leaves an empty last piece: "a\nb\n" gives
        // "a", "b" and "". The last non-empty piece is the newest document.
        for (const QByteArray& each : lines) {
            if (!each.isEmpty())
                line = each;
        }
        const QJsonObject form = QJsonDocument::fromJson(line.mid(line.indexOf(' ') + 1)).object();
        last = Kkt::TaskCodec::decode(form, nullptr);
    }
    document.documentNumber = documentNumber();
    // The file wins over lastMade, so a register started in a new process still knows its last
    // document. If no task could be read, the values from lastMade stay.
    if (last) {
        const Document made = documentOf(*last);
        document.documentType = made.documentType;
        document.total = made.total;
        document.fiscalSign = made.fiscalSign;
        document.lines = made.lines;
        document.nonCash = made.nonCash;
        document.operatorName = made.operatorName;
        document.saleMark = made.saleMark;
        document.marksRead = made.marksRead;
    }
    // A register that tells only its last document's type and total.
    if (!script().tellsPositions) {
        document.lines.clear();
        // Not 0, which would claim a receipt with no non-cash payment.
        document.nonCash = -1;
        document.operatorName.clear();
        document.saleMark.clear();
        document.marksRead = false;
    }
    if (document.documentNumber > 0) {
        // The same shift and receipt numbers as in the answer finish() gives; change them
        // together. Before the first document they stay unset.
        document.shiftNumber = 3;
        document.receiptNumber = document.documentType.startsWith(QLatin1String("sell")) ? 1 : 0;
    }
    document.registerNumber = QStringLiteral("0000000001046555");
    document.fnNumber = QStringLiteral("9999999999992001");
    return document.toJson();
}

int ScriptedRegister::documentNumber()
{
    QFile memory(script().memoryFile);
    // Without a readable memory file the script's own counter serves.
    if (script().memoryFile.isEmpty() || !memory.open(QIODevice::ReadOnly))
        return script().made;
    return int(memory.readAll().count('\n'));
}

void ScriptedRegister::finish(const QSharedPointer<Kkt::ITask>& task, const QString& journalUuid)
{
    // Reads and resets the flag in one step, so the next task is recorded again. Recording comes
    // first because documentNumber() below must include this document: the first receipt is
    // answered with 1, not 0.
    if (!std::exchange(m_heldRegistered, false))
        record(task);
    QJsonObject answer;
    if (isReceipt(*task)) {
        // A repeated receipt (its journal's JSON task) is answered as a sale is.
        const QJsonObject request = task->type == Kkt::Sell ? FirstMakerTaskJson().build(task, 0)
                                                            : static_cast<const Kkt::CustomTask&>(*task).body;
        QJsonObject params{{QStringLiteral("fiscalDocumentNumber"), documentNumber()},
                           {QStringLiteral("fiscalDocumentSign"), script().sign},
                           {QStringLiteral("fiscalReceiptNumber"), 1},
                           {QStringLiteral("shiftNumber"), 3},
                           {QStringLiteral("total"), script().answeredTotal.isUndefined()
                                                         ? request.value(QStringLiteral("total"))
                                                         : script().answeredTotal}};
        if (script().answerWithoutSign)
            params.remove(QStringLiteral("fiscalDocumentSign"));
        // Applied last, so these override the values above and can even bring back a removed sign.
        for (auto it = script().answerParams.constBegin(); it != script().answerParams.constEnd(); ++it)
            params.insert(it.key(), it.value());
        answer = {{QStringLiteral("fiscalParams"), params}};
    }
    // The journal entry is closed before the result goes out, and busy is cleared only after both.
    // A task that is no receipt succeeds with an empty object.
    if (!journalUuid.isEmpty())
        emit taskEndExecute(journalUuid, QJsonDocument(answer), 0, QString());
    emit _taskExecuted(task, QJsonDocument(answer), 0, QString());
    setBusy(false);
}
