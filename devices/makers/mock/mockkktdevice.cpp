/*
 * Imitates a cash register from memory, so that tasks can run and be journalled with plausible
 * answers. taskExecute() tells three cases apart: a query of the last document, a receipt, which
 * is checked before it is accepted, and everything else, which gets a fixed status answer.
 * Accepted receipts, shift and cash operations go through makeDocument(), which overwrites the one
 * document held for the register's uuid and advances its number. That store and the default
 * converter are shared by all devices of the process, each behind its own mutex.
 */
#include "devices/makers/mock/mockkktdevice.h"

#include "devices/kkt/lastdocument.h"
#include "devices/kkt/tasks/cashintask.h"
#include "devices/kkt/tasks/cashouttask.h"
#include "devices/kkt/tasks/customtask.h"
#include "devices/makers/mock/receiptcheck.h"
#include "devices/makers/orbek/taskjsonbuilder.h"
#include "devices/shared/rowuuid.h"

#include <QDateTime>
#include <QMutex>
#include <QMutexLocker>
#include <QRandomGenerator>
#include <QFuture>
#include <QHash>

#include <cmath>

namespace Mock {

namespace {

// Guards g_defaultConverter, which setDefaultConverter() may replace while another thread is
// building a device.
QMutex g_converterLock;
std::shared_ptr<const Kkt::ITaskJsonBuilder> g_defaultConverter;

// The body holds nothing but the type, and receiptType() knows none of the types used here, so
// taskExecute() answers these tasks with statusAnswer().
QSharedPointer<Kkt::ITask> serviceTask(const char* type)
{
    return QSharedPointer<Kkt::CustomTask>::create(QString(), QJsonObject{{QStringLiteral("type"), QLatin1String(type)}});
}

// The register's time stamps carry a fixed "+03:00" whatever the zone.
QString registerTime()
{
    return QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss'+03:00'"));
}

QJsonObject noErrors()
{
    return {{QStringLiteral("code"), 0}, {QStringLiteral("description"), QStringLiteral("Ошибок нет")}};
}

using Document = Kkt::LastDocument;

// The fiscal memories of the mock registers, by register uuid: a register
// list that builds the device anew keeps the register's documents.
QMutex g_memoryLock;
// Hands out the shared table itself, so the caller must hold g_memoryLock for as long as it uses
// the reference or an entry in it: an insertion from another thread may move the entries.
QHash<QString, Document>& memories()
{
    static QHash<QString, Document> held;
    return held;
}

// The document type of a receipt in the first maker's JSON form (its
// "type"); empty when the form is no receipt the register names.
QString receiptType(const QJsonObject& form)
{
    // The result both decides whether a custom task is a receipt and names its document. A type
    // starting with "buy" is a receipt recorded as Other, while "openShift" gives an empty string
    // and is handled as an ordinary task.
    const QString type = form.value(QStringLiteral("type")).toString();
    for (const QString& known :
         {Document::Sell, Document::SellReturn, Document::SellCorrection, Document::SellReturnCorrection}) {
        if (type == known)
            return known;
    }
    return type.startsWith(QLatin1String("buy")) ? Document::Other : QString();
}

} // namespace

// Without a converter of its own the device takes the default one as it is at this moment; a later
// setDefaultConverter() does not reach devices already built.
KktDevice::KktDevice(const QJsonObject& settings, QObject* parent,
                     std::shared_ptr<const Kkt::ITaskJsonBuilder> converter)
    : Kkt::IDevice(settings, Kkt::Family::Orbek, parent),
      m_converter(converter ? std::move(converter) : defaultConverter()),
      m_deviceInfoTask(serviceTask("getDeviceInfo")),
      m_statusTask(serviceTask("getDeviceStatus")),
      m_fnTask(serviceTask("getFnInfo")),
      m_exchangeStatusTask(serviceTask("ofdExchangeStatus")),
      m_registrationTask(serviceTask("getRegistrationInfo"))
{
    setConstConnection(true);
}

void KktDevice::setDefaultConverter(std::shared_ptr<const Kkt::ITaskJsonBuilder> converter)
{
    QMutexLocker locker(&g_converterLock);
    g_defaultConverter = std::move(converter);
}

// The builder is created at the first request, under the lock, so that threads asking together get
// the same one. Setting a null default brings this builder back at the next request.
std::shared_ptr<const Kkt::ITaskJsonBuilder> KktDevice::defaultConverter()
{
    QMutexLocker locker(&g_converterLock);
    if (!g_defaultConverter)
        g_defaultConverter = std::make_shared<const Orbek::TaskJsonBuilder>();
    return g_defaultConverter;
}

// Returns the same object at each call, the one serviceTasks() lists too, so it can be recognised
// by its pointer.
QSharedPointer<Kkt::ITask> KktDevice::statusTask()
{
    return m_statusTask;
}

bool KktDevice::isShared() const
{
    return false;
}

QFuture<QJsonObject> KktDevice::ofdDiagnostics()
{
    return QtFuture::makeReadyFuture(QJsonObject());
}

QFuture<bool> KktDevice::kktConnect()
{
    setKktConnected(true);
    return QtFuture::makeReadyFuture(true);
}

QFuture<bool> KktDevice::kktDisconnect()
{
    return QtFuture::makeReadyFuture(true);
}

QList<QSharedPointer<Kkt::ITask>> KktDevice::serviceTasks()
{
    return {m_deviceInfoTask, m_statusTask, m_fnTask, m_exchangeStatusTask, m_registrationTask};
}

// Replaces the register's last document and returns its number. The total is in hundredths for
// receipts, and -1 for shift documents, which have no sum. An empty receipt object marks a
// document that is not a receipt. The lock is held to the end because last refers into the shared
// table.
qint64 KktDevice::makeDocument(const QString& type, qint64 total, const QString& sign, const QJsonObject& receipt)
{
    QMutexLocker locker(&g_memoryLock);
    Document& last = memories()[uuid()];
    // A receipt's document keeps its positions, payments and cashier, as a
    // register that reads its documents back tells them,
    last.lines = Document::linesOfTask(receipt);
    // -1 is kept for documents without a receipt; a negative result for a real receipt is raised
    // to 0 so that the two cannot be confused.
    last.nonCash = receipt.isEmpty() ? -1 : qMax<qint64>(0, Document::nonCashOfTask(receipt));
    last.operatorName =
        receipt.value(QStringLiteral("operator")).toObject().value(QStringLiteral("name")).toString().simplified();
    // and the sale's mark it carries, as one that reads every tag back.
    last.marksRead = !receipt.isEmpty();
    last.saleMark = Document::saleMarkOfTask(receipt);
    // A negative stored number counts as 0, so the first document gets 1; after 7 comes 8.
    last.documentNumber = std::max<qint64>(last.documentNumber, 0) + 1;
    last.documentType = type;
    last.total = total;
    last.fiscalSign = sign;
    last.dateTime = QDateTime::currentSecsSinceEpoch();
    last.openDocument = 0;
    last.registerNumber = QStringLiteral("0000000001046555");
    last.fnNumber = QStringLiteral("9999999999992001");
    return last.documentNumber;
}

// Runs the whole task before returning. The same taskUuid goes into the start and end signals,
// which lets a listener pair them, and _taskExecuted() comes last.
void KktDevice::taskExecute(const QSharedPointer<Kkt::ITask>& task)
{
    setBusy(true);
    const QString taskUuid = KktPrintingShared::newRowUuid();
    QJsonObject answer;
    int errorCode = 0;
    QString error;
    // A receipt: one of the service's, or one the task journal repeats in
    // the first maker's form.
    const QJsonObject repeated =
        task->type == Kkt::Custom ? static_cast<const Kkt::CustomTask&>(*task).body : QJsonObject();
    // For a task that is not custom the body is empty, and so is this type.
    const QString repeatedReceipt = receiptType(repeated);
    if (task->type == Kkt::LastDocumentQuery) {
        emit taskStartExecute(taskUuid, task->name(), QJsonDocument(QJsonObject{{QStringLiteral("type"), task->name()}}));
        // Held only to the end of this branch. It is released before the closing signals, whose
        // listeners may start a task that needs the same mutex, which is not recursive.
        QMutexLocker locker(&g_memoryLock);
        // A copy, so the adjustments below change the answer and not the stored document. A
        // register that has made nothing yet gets a default document, and the query leaves no
        // entry for it.
        Document last = memories().value(uuid());
        if (!last.knowsNumber())
            last.documentNumber = 0;
        last.openDocument = 0;
        answer = last.toJson();
    } else if (task->type == Kkt::Sell || !repeatedReceipt.isEmpty()) {
        const QJsonDocument document = task->type == Kkt::Sell
                                           ? (m_converter ? QJsonDocument(m_converter->build(task, receiptLineLengthPix()))
                                                          : QJsonDocument())
                                           : QJsonDocument(repeated);
        emit taskStartExecute(taskUuid, task->name(), document);
        const QString receiptError = ReceiptCheck::checkReceipt(document);
        const QString sumError = ReceiptCheck::checkSums(document);
        // Both checks run, and a wrong sum is reported in preference to the other error. With
        // either one the answer stays empty, the code is -1 and no document is made, so the
        // numbering does not move.
        error = sumError.isEmpty() ? receiptError : sumError;
        if (error.isEmpty()) {
            // The document the receipt's form names ("sell", "sellReturn" ...).
            const QString type = receiptType(document.object());
            answer = receiptAnswer(document, type.isEmpty() ? Document::Other : type);
        } else {
            errorCode = -1;
        }
    } else {
        // The task as the first maker's register would get it, so that the
        // journal's row can be sent again as it stands; a task the converter
        // has no form for (a print) is recorded by its name.
        QJsonObject document = m_converter ? m_converter->build(task, receiptLineLengthPix()) : QJsonObject();
        if (document.isEmpty())
            document = QJsonObject{{QStringLiteral("type"), task->name()}};
        emit taskStartExecute(taskUuid, task->name(), QJsonDocument(document));
        // The same answer serves the service tasks, shifts, cash operations and prints; only the
        // document made below differs.
        answer = statusAnswer();
        // The documents a register makes besides receipts.
        switch (task->type) {
        case Kkt::OpenShift:
            makeDocument(Document::OpenShift, -1, QString());
            break;
        case Kkt::CloseShift:
            makeDocument(Document::CloseShift, -1, QString());
            break;
        case Kkt::CashIn:
            // The sum is stored as the task gives it, without the multiplication by 100 that a
            // receipt's total needs.
            makeDocument(Document::CashIn, static_cast<const Kkt::CashInTask&>(*task).sum, QString());
            break;
        case Kkt::CashOut:
            makeDocument(Document::CashOut, static_cast<const Kkt::CashOutTask&>(*task).sum, QString());
            break;
        default:
            break;
        }
    }
    emit taskEndExecute(taskUuid, QJsonDocument(answer), errorCode, error);
    // Free again before it reports, so the next task may follow the report.
    setBusy(false);
    emit _taskExecuted(task, QJsonDocument(answer), errorCode, error);
}

// Makes the document first, since the answer has to carry the number it was given.
QJsonObject KktDevice::receiptAnswer(const QJsonDocument& document, const QString& type)
{
    QRandomGenerator* random = QRandomGenerator::global();
    QString sign;
    // Built digit by digit as text, so the sign keeps its ten characters even when it starts with
    // zeros.
    for (int digit = 0; digit < 10; ++digit)
        sign.append(QChar(u'0' + random->bounded(10)));
    const double total = document.object().value(QStringLiteral("total")).toDouble();
    // Rounded, not cut: 19.99 * 100 is slightly below 1999 in floating point, and a plain
    // conversion would store 1998.
    const qint64 number = makeDocument(type, std::llround(total * 100), sign, document.object());
    // The storage and registration numbers repeat the ones written in makeDocument() and must stay
    // equal to them, or a later query of the last document would contradict this answer. The shift
    // number is random, 10 to 99, and does not follow the shifts opened.
    const QJsonObject fiscalParams{
        {QStringLiteral("fiscalDocumentDateTime"), registerTime()},
        {QStringLiteral("fiscalDocumentNumber"), number},
        {QStringLiteral("fiscalDocumentSign"), sign},
        {QStringLiteral("fiscalReceiptNumber"), 1},
        {QStringLiteral("fnNumber"), QStringLiteral("9999999999992001")},
        {QStringLiteral("fnsUrl"), QStringLiteral("www.nalog.gov.ru")},
        {QStringLiteral("registrationNumber"), QStringLiteral("0000000001046555")},
        {QStringLiteral("shiftNumber"), random->bounded(10, 100)},
        {QStringLiteral("total"), total},
    };
    return {{QStringLiteral("fiscalParams"), fiscalParams}, {QStringLiteral("warnings"), QJsonObject()}};
}

// Describes a register without errors and with nothing waiting to be sent. Apart from the current
// time the values are constant: they do not depend on the documents made so far.
QJsonObject KktDevice::statusAnswer()
{
    const QString epoch = QStringLiteral("1970-01-01T00:00:00+03:00");
    const QJsonObject errors{
        {QStringLiteral("documentNumber"), 0},
        {QStringLiteral("fn"), noErrors()},
        {QStringLiteral("fnCommandCode"), 0},
        {QStringLiteral("lastSuccessConnectionDateTime"), registerTime()},
        {QStringLiteral("network"), noErrors()},
        {QStringLiteral("ofd"), noErrors()},
    };
    const QJsonObject status{
        {QStringLiteral("lastSuccessKeysUpdate"), epoch},
        {QStringLiteral("notSentCount"), 0},
        {QStringLiteral("notSentFirstDocDateTime"), epoch},
        {QStringLiteral("notSentFirstDocNumber"), 0},
    };
    return {{QStringLiteral("errors"), errors},
            {QStringLiteral("status"), status},
            {QStringLiteral("warnings"), QJsonObject{{QStringLiteral("dataForSendIsEmpty"), false}}}};
}

} // namespace Mock
