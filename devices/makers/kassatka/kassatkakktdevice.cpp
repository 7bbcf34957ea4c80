/*
 * Runs queued tasks on a Kassatka register over its REST interface and turns the replies into task
 * results and device state. taskExecute() has m_members build a request, send() passes it to
 * m_driver and folds replies and network failures into one Answer, and report() frees the device
 * and publishes the outcome. A request that makes a document is treated with more care than the
 * others: its result tells apart "never sent", "outcome unknown" and a plain error. The service
 * tasks are polls whose answers the handlers at the end copy into the device row and info.
 */
#include "devices/makers/kassatka/kassatkakktdevice.h"

#include "devices/kkt/answercodes.h"
#include "devices/kkt/registernumbers.h"
#include "devices/kkt/tasks/customtask.h"
#include "devices/makers/kassatka/kassatkaanswereparser.h"
#include "devices/shared/appexception.h"
#include "devices/shared/continuation.h"
#include "devices/shared/networkexception.h"
#include "devices/shared/rowuuid.h"
#include "devices/shared/settled.h"
#include "devices/shared/tablerow.h"
#include "devices/tables/kassatka-fn-warnings.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QNetworkReply>

namespace Kassatka {

namespace {

// A missing setting, or one that is not a JSON string, reads as an empty text.
QString text(const QJsonObject& settings, const char* name)
{
    return settings.value(QLatin1String(name)).toString();
}

// A number setting: a number or a text of digits; the default otherwise.
int numberSetting(const QJsonObject& settings, const char* name, int fallback)
{
    const QJsonValue value = settings.value(QLatin1String(name));
    // A fraction falls back too: toInt() gives its argument for a number such as 1.5 that is not
    // whole.
    if (value.isDouble())
        return value.toInt(fallback);
    // The text " 30 " gives 30, while "30s" or an empty text gives the default.
    bool ok = false;
    const int number = value.toString().trimmed().toInt(&ok);
    return ok ? number : fallback;
}

QSharedPointer<Kkt::ITask> serviceTask(const char* request, const QJsonObject& body = {})
{
    return QSharedPointer<Kkt::CustomTask>::create(QString::fromLatin1(request), body);
}

QJsonObject responseStatus(const QJsonDocument& answer)
{
    return answer.object().value(QStringLiteral("Response")).toObject().value(QStringLiteral("Status")).toObject();
}

} // namespace

// The tax names are indexed by the bit number of the mask that onTableData() reads. The empty text
// at index 3 holds that bit's place, so the names after it keep their bits.
KktDevice::KktDevice(const QJsonObject& settings, QObject* parent)
    : Kkt::IDevice(settings, Kkt::Family::Kassatka, parent),
      m_longDeviceStatusTask(serviceTask("LongDeviceStatus")),
      m_fdoExchangeStatusTask(serviceTask("GetFDOExchangeStatus")),
      m_tableDataTask(serviceTask("GetTableData", {{QStringLiteral("Table"), 100}, {QStringLiteral("Row"), 1}})),
      m_taxationNames{QStringLiteral("osn"), QStringLiteral("usnIncome"), QStringLiteral("usnIncomeOutcome"), QString(),
                      QStringLiteral("esnAgriculture"), QStringLiteral("patent")}
{
    m_driver.setSettings(text(settings, "address"), text(settings, "certificate"), text(settings, "private_key"),
                         text(settings, "user_id"), text(settings, "name_device"), text(settings, "ca_certificate"));
    // The operator's password, 1 unless set, goes both to the driver and to the request builder.
    // The administrator's, 30 unless set, is held by m_members, and readLastDocument() signs its
    // requests with it.
    const int password = numberSetting(settings, "password", 1);
    m_driver.setTimeout(numberSetting(settings, "timeout_ms", 30000));
    m_driver.setPassword(password);
    m_members.setPasswords(password, numberSetting(settings, "admin_password", 30));
    // Tasks are compared by identity, so the handlers are tied to the very objects that
    // statusTask() and serviceTasks() return. A new task with the same request name would be a
    // different task.
    addServiceHandler(m_longDeviceStatusTask, [this](const QJsonDocument& answer) { onDeviceStatus(answer); });
    addServiceHandler(m_fdoExchangeStatusTask, [this](const QJsonDocument& answer) { onExchangeStatus(answer); });
    addServiceHandler(m_tableDataTask, [this](const QJsonDocument& answer) { onTableData(answer); });
}

QSharedPointer<Kkt::ITask> KktDevice::statusTask()
{
    return m_longDeviceStatusTask;
}

QList<QSharedPointer<Kkt::ITask>> KktDevice::serviceTasks()
{
    return {m_longDeviceStatusTask, m_fdoExchangeStatusTask, m_tableDataTask};
}

QFuture<bool> KktDevice::kktConnect()
{
    // Without an address no request is tried: the caller gets a finished future holding false, and
    // the connected state is left alone.
    if (m_driver.baseAddress().isEmpty()) {
        const QString message = tr("ККТ не готов, возможно не заданы настройки");
        emit error(message);
        qCritical().noquote() << Q_FUNC_INFO << message;
        return QtFuture::makeReadyFuture(false);
    }
    return vl::then(m_driver.checkConnection(), [this](bool connected) {
        setKktConnected(connected);
        return connected;
    });
}

QFuture<bool> KktDevice::kktDisconnect()
{
    // Nothing is closed here and the connected state is not touched; success is reported at once.
    return QtFuture::makeReadyFuture(true);
}

void KktDevice::abortConnection()
{
    m_driver.abortRequests();
}

QFuture<QJsonObject> KktDevice::ofdDiagnostics()
{
    // Reuses the task object of the service polls and only condenses its answer. The lambda
    // captures nothing, so it does not depend on the device still being there.
    return vl::then(
        addTask(m_fdoExchangeStatusTask, false), [](const PromiseAnswer& answer) { return ofdStatus(answer.answer); });
}

// Condenses an exchange status answer: a queue of 3 with no error gives {"notSentCount": 3}. The
// error keys appear only for a nonzero code, so their absence means that no error was found.
QJsonObject KktDevice::ofdStatus(const QJsonDocument& answer)
{
    const QJsonObject root = answer.object();
    const QJsonObject response = root.value(QStringLiteral("Response")).toObject();
    QJsonObject result;
    if (const int code = KassatkaKkt_driver::errorCodeOf(response.value(QStringLiteral("Error"))); code != 0) {
        result.insert(QStringLiteral("ErrorCode"), code);
        result.insert(QStringLiteral("ErrorMessages"), response.value(QStringLiteral("ErrorMessages")).toArray());
    }
    // The register puts the exchange status at the root and inside "Response".
    QJsonValue status = root.value(QStringLiteral("Status"));
    if (status.isUndefined())
        status = response.value(QStringLiteral("Status"));
    // A status without "SendQueueLen" adds no count, because inserting an undefined value leaves
    // the key out of a QJsonObject.
    if (!status.isUndefined())
        result.insert(QStringLiteral("notSentCount"), status.toObject().value(QStringLiteral("SendQueueLen")));
    return result;
}

// The common end of a task. `step` has to be the identifier given to taskStartExecute, or the
// journal cannot pair the end with its start.
void KktDevice::report(const QSharedPointer<Kkt::ITask>& task, const QString& step, const QJsonDocument& answer,
                       int errorCode, const QString& error)
{
    if (task->journaled)
        emit taskEndExecute(step, answer, errorCode, error);
    // The device is marked free before the result goes out, so a directly connected slot that
    // reacts by starting the next task does not find it busy.
    setBusy(false);
    emit _taskExecuted(task, answer, errorCode, error);
}

// Sets the device busy; each way out has to clear that again and emit _taskExecuted, or whoever
// waits for the task would go on waiting.
void KktDevice::taskExecute(const QSharedPointer<Kkt::ITask>& task)
{
    setBusy(true);
    if (task->type == MarkingAccept) {
        setBusy(false);
        emit _taskExecuted(task, QJsonDocument(), 0, QString());
        return;
    }
    // This question takes two requests and is not journaled, so it leaves before a step identifier
    // is made or a single request is built.
    if (task->type == Kkt::LastDocumentQuery) {
        readLastDocument(task);
        return;
    }
    const QString step = KktPrintingShared::newRowUuid();
    const RestRequest request = m_members.build(task);
    // An empty path means that m_members has no request for this task. The check stands before
    // taskStartExecute, so the journal gets no start without an end.
    if (request.path.isEmpty()) {
        setBusy(false);
        emit _taskExecuted(task, QJsonDocument(), Kkt::AnswerCode::NotSupported, QObject::tr("Операция не поддерживается"));
        return;
    }
    if (task->journaled)
        emit taskStartExecute(step, task->name(), QJsonDocument(request.body));
    // Both marks are taken now and captured by value, since the reply arrives after this function
    // has returned.
    const bool document = KktDeviceMembers::makesDocument(request);
    const bool receipt = request.path == QLatin1String("Complex");
    send(request, [this, task, step, document, receipt, path = request.path](Answer answer) {
        const QJsonDocument reply = QJsonDocument::fromJson(answer.answer.toUtf8());
        // A receipt answered without its fiscal data is not the register's
        // answer to it: the register may well have made it.
        if (receipt && answer.errorCode == 0
            && !(reply.object().value(QStringLiteral("FiscalDocNumber")).isDouble()
                 && reply.object().value(QStringLiteral("GrandTotal")).isDouble())) {
            // isDouble() holds for JSON numbers only, so a "GrandTotal" sent as the text "1500"
            // also ends here. Setting replyLost leads a document request into the "outcome
            // unknown" branch below instead of passing as a success.
            answer.errorCode = Kkt::AnswerCode::UnreadableReply;
            answer.error = tr("Касса не сообщила фискальные данные чека");
            answer.replyLost = true;
        }
        // Nothing of it was written (no connection made): the register never
        // got it, and may be sent it again.
        if (document && answer.unsent) {
            // Tested before replyLost because send() can set both marks for a request that never
            // left. In the other order such a request would be reported as a document that may
            // exist.
            qWarning().noquote() << Q_FUNC_INFO << path << "not sent:" << answer.errorCode << answer.error;
            report(task, step, reply, Kkt::AnswerCode::NotSent, answer.error);
            return;
        }
        if (document && answer.replyLost) {
            // The original code goes only to the log and the original text into the brackets of
            // the message. The caller sees OutcomeUnknownCode, the case in which the register is
            // asked for its last document.
            qCritical().noquote() << Q_FUNC_INFO << path << "outcome unknown:" << answer.errorCode << answer.error;
            report(task, step, reply, Kkt::IDevice::OutcomeUnknownCode,
                   tr("Ответ кассы не получен, документ мог быть проведён: проверьте кассу (%1)").arg(answer.error));
            return;
        }
        // Requests that make no document end here even when their reply was lost, with the code
        // and text that send() filled in.
        report(task, step, reply, answer.errorCode, answer.error);
    });
}

// Runs one request and calls `then` with an Answer whether it succeeded or failed, so callers need
// no exception handling of their own.
void KktDevice::send(const RestRequest& request, Then then)
{
    vl::then(m_driver.execTask(request.path, request.body),
             [then = std::move(then)](QFuture<KassatkaKkt_driver::KassatkaAnswer> finished) {
                 // settle() yields either the value or the stored exception, so a failed request
                 // does not throw at this point.
                 const auto settled = KktPrintingShared::settle(finished);
                 if (settled.value) {
                     then(*settled.value);
                     return;
                 }
                 // No reply: the time-out or a failure of the network layer.
                 // A request that found no thread to run on never left.
                 Answer none;
                 // These defaults describe the worst case, a request that may have reached the
                 // register. The handlers below change only what the exception tells for certain.
                 none.errorCode = -1;
                 none.error = QCoreApplication::translate("Kassatka::KktDevice", "Касса не ответила");
                 none.replyLost = true;
                 try {
                     // Rethrowing is how the stored exception gets sorted by its type. With no
                     // exception stored nothing is thrown, and the defaults stand.
                     if (settled.error)
                         std::rethrow_exception(settled.error);
                 } catch (const KktPrintingShared::NetworkException& failure) {
                     none.error = failure.message();
                     none.unsent = failure.unsent();
                     if (failure.error() == QNetworkReply::OperationCanceledError) {
                         // A cancelled request keeps the network layer's code instead of -1, so
                         // that callers can tell it from a time-out.
                         none.errorCode = failure.error();
                         none.replyLost = false;
                     }
                 } catch (const KktPrintingShared::AppException& failure) {
                     // Only the text is replaced: the code stays -1 and the reply still counts as
                     // lost.
                     none.error = failure.message();
                 } catch (...) {
                 }
                 // Called outside the try block, so an exception from the continuation is not
                 // swallowed by the catch-all above.
                 then(none);
             });
}

// Asks two status requests one after the other, since neither answer is enough: the first gives
// the fiscal storage number, the second the queue from which the document number is worked out.
// The second is sent only once the first has been answered without an error.
void KktDevice::readLastDocument(const QSharedPointer<Kkt::ITask>& task)
{
    const QJsonObject password{{QStringLiteral("Password"), m_members.adminPassword()}};
    const auto failed = [this, task](const Answer& answer) {
        report(task, QString(), QJsonDocument::fromJson(answer.answer.toUtf8()), answer.errorCode,
               answer.errorCode == 0 ? tr("Касса не ответила") : answer.error);
    };
    send({QStringLiteral("LongDeviceStatus"), password}, [this, task, password, failed](const Answer& device) {
        if (device.errorCode != 0 || device.replyLost) {
            failed(device);
            return;
        }
        send({QStringLiteral("GetFDOExchangeStatus"), password}, [this, task, device, failed](const Answer& exchange) {
            if (exchange.errorCode != 0 || exchange.replyLost) {
                failed(exchange);
                return;
            }
            const Kkt::LastDocument last = lastDocumentOf(QJsonDocument::fromJson(device.answer.toUtf8()),
                                                          QJsonDocument::fromJson(exchange.answer.toUtf8()));
            // Code 0 means that the register answered, even if the document number could not be
            // worked out. The empty step is harmless, as report() uses it for journaled tasks
            // only.
            report(task, QString(), QJsonDocument(last.toJson()), 0, QString());
        });
    });
}

Kkt::LastDocument KktDevice::lastDocumentOf(const QJsonDocument& deviceStatus, const QJsonDocument& exchangeStatus)
{
    Kkt::LastDocument last;
    QString fnNumber;
    // The number arrives as an array of character codes at the root of the answer: [57, 57, 54]
    // becomes "996".
    for (const QJsonValue& code : deviceStatus.object().value(QStringLiteral("FNSerialNumber")).toArray())
        fnNumber.append(QChar(code.toInt()));
    last.fnNumber = Kkt::registerNumber(fnNumber);
    // The register's status tells no document counter, nor anything of its
    // documents: the exchange queue holds every document from the first one
    // not yet sent to the data operator on, so while it holds any, the last
    // of them is the last document; an empty queue leaves it unknown.
    const QJsonObject root = exchangeStatus.object();
    // The status inside "Response" is preferred, and the one at the root is read only when that is
    // not an object.
    QJsonValue status = root.value(QStringLiteral("Response")).toObject().value(QStringLiteral("Status"));
    if (!status.isObject())
        status = root.value(QStringLiteral("Status"));
    const qint64 first = Kkt::wholeNumber(status.toObject().value(QStringLiteral("DocumentNumber")));
    const qint64 queued = Kkt::wholeNumber(status.toObject().value(QStringLiteral("SendQueueLen")));
    // With the first unsent document 120 and 3 in the queue, these are 120, 121 and 122, hence the
    // 1 taken off. If either number is 0 the document number stays as LastDocument sets it by
    // default.
    if (first > 0 && queued > 0)
        last.documentNumber = Kkt::documentNumber(first + queued - 1);
    return last;
}

// Copies a LongDeviceStatus answer into the device info and row. Missing fields do not stop it:
// they read as 0 or as empty text.
void KktDevice::onDeviceStatus(const QJsonDocument& answer)
{
    const QJsonObject status = responseStatus(answer);
    Kkt::DeviceInfo& info = mutableInfo();
    // A missing mode reads as 0 and so counts as a closed shift; a mode not named below counts as
    // an opened one.
    const int mode = status.value(QStringLiteral("Mode")).toInt();
    info.shiftStateName = (mode == 0 || mode == 4 || mode == 255) ? QStringLiteral("closed")
                          : mode == 3                             ? QStringLiteral("expired")
                                                                  : QStringLiteral("opened");
    const QJsonObject date = status.value(QStringLiteral("CurrentDate")).toObject();
    const QJsonObject time = status.value(QStringLiteral("CurrentTime")).toObject();
    info.deviceDateTime = KassatkaAnswereParser::dateTime(date, time, Qt::LocalTime);
    // The clock may differ by up to 300 seconds either way: 300 passes, 301 is announced. An
    // unreadable date is announced as well, and testing it first keeps an invalid time out of the
    // subtraction.
    if (!info.deviceDateTime.isValid()
        || qAbs(QDateTime::currentSecsSinceEpoch() - info.deviceDateTime.toSecsSinceEpoch()) > 300)
        emit dateTimeIsError(info.deviceDateTime);
    QString version;
    // The parts are joined without a separator, so ["1", ".", "4"] gives "1.4". A part that is not
    // a JSON string adds nothing.
    for (const QJsonValue& part : status.value(QStringLiteral("Version")).toArray())
        version += part.toString();
    row().configurationVersion = version;
    // These format versions and the line length are fixed values, not read from the answer.
    row().ffdVersion = QStringLiteral("1.2");
    info.fnFfdVersion = QStringLiteral("1.2");
    info.firmwareVersion = QStringLiteral("1.2");
    info.receiptLineLength = 80;
    QString fnNumber;
    // The storage number sits at the root of the answer, beside "Response". onTableData() writes
    // the same row field from field 16, so the answer handled last decides.
    for (const QJsonValue& code : answer.object().value(QStringLiteral("FNSerialNumber")).toArray())
        fnNumber.append(QChar(code.toInt()));
    row().fnNumber = fnNumber;
    const int fnStatus = status.value(QStringLiteral("FNStatus")).toInt();
    // A status without a row in the warning table gives a null pointer and therefore an empty
    // phase text.
    const FnWarningText* warning = KktPrintingShared::findRow(fnWarningTexts, &FnWarningText::value, fnStatus);
    info.fnLivePhase = warning ? QCoreApplication::translate("Kassatka::KktDevice", warning->text) : QString();
    const QDateTime utc = KassatkaAnswereParser::dateTime(date, time, Qt::UTC);
    row().fnValidityDate = utc.isValid() ? utc.toSecsSinceEpoch() : 0;
    info.fnNeedReplacement = fnStatus == 1;
    info.fnResourceExhausted = fnStatus == 2;
    info.fnMemoryOverflow = fnStatus == 4;
    info.fnOfdTimeout = fnStatus == 8;
    info.fnCriticalError = fnStatus == 128;
    emit changed(false);
}

void KktDevice::onExchangeStatus(const QJsonDocument& answer)
{
    const QJsonValue statusValue =
        answer.object().value(QStringLiteral("Response")).toObject().value(QStringLiteral("Status"));
    const QJsonObject status = statusValue.toObject();
    // Whole numbers only, as the other registers' readers take them: a
    // fraction or a number beyond 64 bits reads as 0, never as a cut one.
    row().notSentFirstDocNumber = status.value(QStringLiteral("DocumentNumber")).toInteger();
    // Together with the first number this describes the unsent queue that lastDocumentOf() also
    // reads, though here only the status inside "Response" is used.
    row().notSentCount = status.value(QStringLiteral("SendQueueLen")).toInteger();
    // An absent status and an empty object are treated alike: either one sets the text, while a
    // status with content clears it.
    row().networkError = status.isEmpty() ? tr("Отсутствует канал связи") : QString();
    // This error code lies one level deeper than the status, in a "Response" inside "Response".
    const int code = KassatkaKkt_driver::errorCodeOf(answer.object()
                                                         .value(QStringLiteral("Response")).toObject()
                                                         .value(QStringLiteral("Response")).toObject()
                                                         .value(QStringLiteral("Error")));
    // The two sets share no code, so one answer sets at most one of the two texts: 21 goes to
    // fnError, 20 to ofdError.
    static const QList<int> fnCodes{2, 3, 4, 5, 6, 7, 21, 45, 196};
    static const QList<int> ofdCodes{17, 20, 32};
    if (fnCodes.contains(code))
        row().fnError = KassatkaKkt_driver::registerErrorText(code);
    else if (ofdCodes.contains(code))
        row().ofdError = KassatkaKkt_driver::registerErrorText(code);
    emit changed(false);
}

// Copies the table row requested by m_tableDataTask into the device row. Each element names its
// own field, so their order in the array does not matter and fields without a case are skipped.
void KktDevice::onTableData(const QJsonDocument& answer)
{
    const QJsonArray values =
        answer.object().value(QStringLiteral("Response")).toObject().value(QStringLiteral("Values")).toArray();
    for (const QJsonValue& element : values) {
        const QJsonObject field = element.toObject();
        const QJsonValue value = field.value(QStringLiteral("Value"));
        switch (field.value(QStringLiteral("Field")).toInt()) {
        case 1:
            // The text fields are expected as JSON strings; a bare number would read as empty.
            row().organizationInn = value.toString();
            break;
        case 2: {
            // The old number is copied before it is overwritten, because the signal carries both.
            // Filling in an empty number for the first time is not a change and stays silent.
            const QString old = row().serialNumber;
            row().serialNumber = value.toString();
            if (!old.isEmpty() && old != row().serialNumber)
                emit serialNumberActuallyChanged(old, row().serialNumber);
            break;
        }
        case 3:
            row().registrationNumber = value.toString();
            break;
        case 4: {
            // Each set bit picks the name at its index: mask 5 (bits 0 and 2) gives "osn" and
            // "usnIncomeOutcome". Bit 3 has an empty name and adds nothing, and bits past the end
            // of the list are not looked at.
            const int mask = value.toInt();
            QJsonArray names;
            for (int bit = 0; bit < m_taxationNames.size(); ++bit) {
                if ((mask & (1 << bit)) && !m_taxationNames.at(bit).isEmpty())
                    names.append(m_taxationNames.at(bit));
            }
            row().taxationTypes = names;
            break;
        }
        case 6:
            row().organizationName = value.toString();
            break;
        case 7:
            row().organizationAddress = value.toString();
            break;
        case 13:
            row().ofdName = value.toString();
            break;
        case 16:
            row().fnNumber = value.toString();
            break;
        default:
            break;
        }
    }
    // Emitted once after the loop, so listeners see the whole row updated.
    // serialNumberActuallyChanged goes out earlier, when later fields may not have been copied
    // yet.
    emit changed(false);
}

} // namespace Kassatka
