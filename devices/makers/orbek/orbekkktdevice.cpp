/*
 * Turns tasks into the driver library's JSON calls for one register, and the answers into task
 * results, device data and connection state. A task marks the device busy and then runs as one
 * step or as a chain of steps joined by continuations; the end of the chain frees the device and
 * reports. Driver answers are first judged for documents whose fate is unknown. Connection
 * requests share one pending promise, settled by the driver's state signal. Answers to the service
 * tasks go to handlers that fill the device's info and row.
 */
#include "devices/makers/orbek/orbekkktdevice.h"

#include "devices/kkt/answercodes.h"
#include "devices/kkt/fiscalparamsparser.h"
#include "devices/kkt/jsonserviceanswers.h"
#include "devices/kkt/kktexception.h"
#include "devices/kkt/ofddiagnostics.h"
#include "devices/kkt/registernumbers.h"
#include "devices/kkt/tasks/customtask.h"
#include "devices/kkt/tasks/lastdocumenttask.h"
#include "devices/kkt/tasks/markingaccepttask.h"
#include "devices/kkt/tasks/markingchecktask.h"
#include "devices/makers/orbek/localpathsettings.h"
#include "devices/makers/orbek/orbekkkt_driver.h"
#include "devices/shared/addresscheck.h"
#include "devices/shared/continuation.h"
#include "devices/shared/rowuuid.h"
#include "devices/shared/tablerow.h"
#include "devices/shared/whenfinished.h"
#include "devices/tables/kkt-task-bodies.h"
#include "devices/tables/orbek-link-failures.h"

#include <QDebug>
#include <QLoggingCategory>
#include <QJsonArray>
#include <cmath>
#include <QTimer>

namespace Orbek {

namespace {

// Text that is not JSON gives a null document whose object() is empty, so callers see missing
// fields instead of having to handle a parse failure.
QJsonDocument documentOf(const AbstractOrbekKktDriver::OrbekAnswer& answer)
{
    return QJsonDocument::fromJson(answer.answer.toUtf8());
}

QString compact(const QJsonObject& task)
{
    return QString::fromUtf8(QJsonDocument(task).toJson(QJsonDocument::Compact));
}

const char* const notReadyText = "ККТ не готов, возможно не заданы настройки";

// The register's tasks as sent, at debug level: a task is turned into its
// text only where the category's debug lines are written at all.
Q_LOGGING_CATEGORY(orbekTaskLog, "kkt.orbek.task")

} // namespace

KktDevice::KktDevice(const QJsonObject& settings, QObject* parent) : KktDevice(settings, nullptr, parent) {}

// A driver passed in becomes a child of this device and is used as it is: the settings are neither
// filtered for it nor handed to it. Without one the device makes its own driver and does both.
KktDevice::KktDevice(const QJsonObject& settings, AbstractOrbekKktDriver* driver, QObject* parent)
    : Kkt::IDevice(settings, Kkt::Family::Orbek, parent)
{
    // The service tasks are made once and kept, because they are recognised by identity: handlers
    // are registered for these very objects, and taskExecute compares a task's pointer with
    // m_registrationInfoTask.
    const auto serviceTask = [](const char* type) {
        return QSharedPointer<Kkt::ITask>(QSharedPointer<Kkt::CustomTask>::create(
            QString::fromLatin1(type), QJsonObject{{QStringLiteral("type"), QLatin1String(type)}}));
    };
    m_deviceInfoTask = serviceTask("getDeviceInfo");
    m_deviceStatusTask = serviceTask("getDeviceStatus");
    m_fnInfoTask = serviceTask("getFnInfo");
    m_ofdExchangeStatusTask = serviceTask("ofdExchangeStatus");
    m_registrationInfoTask = serviceTask("getRegistrationInfo");

    if (driver) {
        driver->setParent(this);
        m_driver = driver;
    } else {
        auto* own = new OrbekKkt_Driver(this);
        QStringList dropped;
        const QJsonObject librarySettings = LocalPathSettings::filter(settings, &dropped);
        if (!dropped.isEmpty())
            qWarning().noquote() << "[KKT][ORBEK] op=settings dropped=" + dropped.join(QLatin1Char(','))
                                 << "(not written on this terminal)";
        // A refusal does not stop the construction. Its text is kept, and every later kktConnect
        // answers with it.
        m_settingsRefusal = handOver(*own, librarySettings);
        m_driver = own;
    }
    setUp(settings);
}

// Gives the empty text when the library took the settings, else the reason to show. The address is
// checked before the library sees the settings, so settings with a bad address are never handed
// over.
QString KktDevice::handOver(OrbekKkt_Driver& driver, const QJsonObject& settings)
{
    // The register is reached only at the address its settings give. The
    // library keeps its own built-in address where the settings give none
    // or one it refuses, and would dial that: such settings keep the
    // register closed, with the setting named.
    const QJsonValue interface = settings.value(QStringLiteral("Port"));
    // A Port that is missing or not a number gets the address check as well; a numeric one other
    // than TcpInterface skips it.
    if (!interface.isDouble() || interface.toInt() == TcpInterface) {
        const QString problem = KktPrintingShared::AddressCheck::settingsProblem(
            settings, QStringLiteral("IPAddress"), QStringLiteral("IPPort"));
        if (!problem.isEmpty())
            return problem;
    }
    if (driver.setSettings(settings))
        return {};
    // The library's reason names the setting it could not read.
    return tr("Драйвер ККТ не принял настройки: %1").arg(driver.settingsError());
}

void KktDevice::setUp(const QJsonObject& settings)
{
    const QJsonValue port = settings.value(QStringLiteral("Port"));
    // A Port that is missing, a text or a fraction becomes -1. The text "2", for example, gives
    // -1, and isShared then answers false.
    m_port = port.isDouble() ? port.toInt(-1) : -1;
    const QJsonValue constant = settings.value(QStringLiteral("const_connection"));
    setConstConnection(constant.isBool() ? constant.toBool() : true);

    // Connected before a connection can be asked for: the result of orbekConnect and
    // orbekDisconnect comes back through connectStateChanged alone, and without this slot a
    // pending connection would never be settled.
    connect(m_driver, &AbstractOrbekKktDriver::connectStateChanged, this, &KktDevice::orbekKKTConnected);
    connect(m_driver, &AbstractOrbekKktDriver::error, this, &KktDevice::error);

    // The handlers are tied to the task objects the constructor made, so those must exist before
    // setUp runs.
    addServiceHandler(m_deviceInfoTask, [this](const QJsonDocument& answer) { onDeviceInfo(answer); });
    addServiceHandler(m_deviceStatusTask, [this](const QJsonDocument& answer) { onDeviceStatus(answer); });
    addServiceHandler(m_fnInfoTask, [this](const QJsonDocument& answer) { onFnInfo(answer); });
    addServiceHandler(m_ofdExchangeStatusTask, [this](const QJsonDocument& answer) { onOfdExchangeStatus(answer); });
    addServiceHandler(m_registrationInfoTask, [this](const QJsonDocument& answer) { onRegistrationInfo(answer); });
}

QSharedPointer<Kkt::ITask> KktDevice::statusTask()
{
    return m_deviceStatusTask;
}

QList<QSharedPointer<Kkt::ITask>> KktDevice::serviceTasks()
{
    return {m_deviceInfoTask, m_deviceStatusTask, m_fnInfoTask, m_ofdExchangeStatusTask, m_registrationInfoTask};
}

// Needs a connection that is not held constantly. As const_connection counts as true when it is
// not given, a register without that setting is never shared.
bool KktDevice::isShared() const
{
    return !constConnection() && m_port == 2;
}

// -- connection

QFuture<bool> KktDevice::kktConnect()
{
    // Tested before the driver, because m_driver is set even when its settings were refused; going
    // on would open a register with settings the library does not hold.
    if (!m_settingsRefusal.isEmpty()) {
        emit error(m_settingsRefusal);
        qCritical().noquote() << "[KKT][ORBEK] op=connect status=refused msg=" + m_settingsRefusal;
        return QtFuture::makeReadyFuture(false);
    }
    if (!m_driver) {
        const QString text = tr(notReadyText);
        emit error(text);
        qCritical().noquote() << Q_FUNC_INFO << text;
        return QtFuture::makeReadyFuture(false);
    }
    if (m_driver->isConnected())
        return QtFuture::makeReadyFuture(true);
    // A connection already under way answers this caller too.
    if (m_pendingConnection)
        return m_pendingConnection->future();
    // The promise is stored before the driver is asked, since orbekKKTConnected looks for it
    // there. Its future is taken first too: the slot lets go of the promise and may do so before
    // orbekConnect returns. The false given here is the answer if the promise is dropped
    // unsettled.
    m_pendingConnection = std::make_shared<KktPrintingShared::SurePromise<bool>>(false);
    const QFuture<bool> result = m_pendingConnection->future();
    m_driver->orbekConnect();
    return result;
}

QFuture<bool> KktDevice::kktDisconnect()
{
    if (!m_driver) {
        emit error(tr(notReadyText));
        qCritical().noquote() << Q_FUNC_INFO << "KKT не готов, возможно не заданы настройки";
        return QtFuture::makeReadyFuture(false);
    }
    // The future tells the connection state after the call and not whether the call succeeded:
    // false means disconnected, so a register that was not connected answers false at once.
    if (!m_driver->isConnected())
        return QtFuture::makeReadyFuture(false);
    if (m_pendingConnection)
        return m_pendingConnection->future();
    // If the promise is dropped without a report, the caller gets the state from before the call,
    // that is, still connected.
    m_pendingConnection = std::make_shared<KktPrintingShared::SurePromise<bool>>(m_driver->isConnected());
    const QFuture<bool> result = m_pendingConnection->future();
    m_driver->orbekDisconnect();
    return result;
}

void KktDevice::abortConnection()
{
    if (m_driver)
        m_driver->abortCall();
}

// Takes every state report of the driver, also one nobody asked for, such as a link lost under a
// task; with no pending promise just the state changes. The state is set and the pending promise
// taken out before finish, so code that continues from the future sees the new state and can start
// another connection.
void KktDevice::orbekKKTConnected(bool connected)
{
    setKktConnected(connected);
    if (const auto pending = std::exchange(m_pendingConnection, nullptr))
        pending->finish(connected);
}

// -- task execution

QByteArray KktDevice::logText(const QJsonObject& task)
{
    // Works on a copy, so the task that is sent keeps its values. The fields of clientInfo keep
    // their names and lose their values; a clientInfo that is no object is shown as an empty one.
    // The cut at 1024 bytes can leave text that no longer parses, so the result is fit for the log
    // and not for sending.
    QJsonObject shown = task;
    if (shown.contains(QStringLiteral("clientInfo"))) {
        QJsonObject client = shown.value(QStringLiteral("clientInfo")).toObject();
        for (auto it = client.begin(); it != client.end(); ++it)
            it.value() = QStringLiteral("***");
        shown.insert(QStringLiteral("clientInfo"), client);
    }
    return QJsonDocument(shown).toJson(QJsonDocument::Compact).left(1024);
}

// Sends one task to the driver and hands the outcome to `then`, whether the library answered, the
// driver refused or the call failed. With `announce` set, the start and end signals carry the same
// uuid, which pairs them. `then` may run before this method returns, as it does when there is no
// driver.
void KktDevice::runStep(const QJsonObject& task, bool announce, const QString& stepName, Then then)
{
    const QString uuid = KktPrintingShared::newRowUuid();
    if (announce)
        emit taskStartExecute(uuid, stepName, QJsonDocument(task));
    if (!m_driver) {
        const Answer gone{QString(), Kkt::AnswerCode::NoAnswer, tr(notReadyText)};
        if (announce)
            emit taskEndExecute(uuid, {}, gone.errorCode, gone.error);
        then(gone);
        return;
    }
    const QFuture<Answer> call = m_driver->execTask(compact(task));
    KktPrintingShared::whenFinished(call, this, [this, task, uuid, announce, then = std::move(then)](
                                                    const KktPrintingShared::Settled<Answer>& settled) {
        Answer answer;
        if (settled.value) {
            answer = *settled.value;
        } else {
            // Refused (another operation was in flight) or failed in the
            // program: still an answer the task's caller sees.
            answer.errorCode = Kkt::AnswerCode::NoAnswer;
            answer.error = tr("Задание не выполнено драйвером ККТ");
            // The future's error can be read by throwing it again. A KktException gives its own
            // code and text; another exception, or no stored error, leaves the NoAnswer code and
            // the general text set above.
            try {
                if (settled.error)
                    std::rethrow_exception(settled.error);
            } catch (const KktException& refused) {
                answer.errorCode = refused.code();
                answer.error = refused.code() == Kkt::AnswerCode::Busy
                    ? OrbekKkt_Driver::tr("выполнение задачи отменено, ККТ занят")
                    : refused.message();
            } catch (...) {
            }
        }
        // Judged before the end is announced, so that the announcement and the task's caller get
        // the same code and text.
        answer = outcomeOf(task, answer);
        if (announce)
            emit taskEndExecute(uuid, documentOf(answer), answer.errorCode, answer.errorCode == 0 ? QString() : answer.error);
        then(answer);
    });
}

// The common end of the paths that taskExecute starts. A path that did not come here would leave
// the device busy and its task without a report.
void KktDevice::finish(const QSharedPointer<Kkt::ITask>& task, const Answer& answer)
{
    // The device is free before its report: the work loop takes the next
    // queued task while it handles the report, instead of at its next tick.
    setBusy(false);
    // The library's description of success ("no errors") is no error text.
    emit _taskExecuted(task, documentOf(answer), answer.errorCode, answer.errorCode == 0 ? QString() : answer.error);
}

// Marks the device busy for the whole task, however many library calls it takes, and picks the
// path by the task's type. The continuations hold the shared pointer, which keeps the task alive
// until its report.
void KktDevice::taskExecute(const QSharedPointer<Kkt::ITask>& task)
{
    setBusy(true);
    if (task->type == Kkt::MarkingCheck) {
        executeCheck(task);
        return;
    }
    if (task->type == Kkt::MarkingAccept) {
        const auto& accept = static_cast<const Kkt::MarkingAcceptTask&>(*task);
        QList<QByteArray> codes;
        // Empty codes are dropped here because acceptCodes takes the first code without looking
        // whether there is one: its list must never be empty.
        for (const QByteArray& code : accept.codes) {
            if (!code.isEmpty())
                codes.append(code);
        }
        if (codes.isEmpty()) {
            // Nothing to accept is an answer of its own, never a silent success.
            finish(task, {QString(), Kkt::AnswerCode::NoCodes, tr("Нет кодов маркировки для приёма")});
            return;
        }
        acceptCodes(task, codes, accept.itemEstimatedStatus, nullptr);
        return;
    }
    if (task->type == Kkt::LastDocumentQuery) {
        readLastDocument(task);
        return;
    }
    const QJsonObject json = m_builder.build(task);
    qCDebug(orbekTaskLog) << "[KKT][ORBEK]" << " op=task json=" << logText(json);
    // The task's own `journaled` flag decides whether the step is announced, while the steps of
    // marking tasks are announced in every case and those of a last-document query never.
    runStep(json, task->journaled, task->name(), [this, task](const Answer& answer) {
        // A register not registered yet keeps no registration data: its
        // storage has none to give (the library's error 123). That is the
        // register's answer, not a failed connection.
        if (task == m_registrationInfoTask && answer.errorCode == NoRegistrationDataCode) {
            finish(task, {QStringLiteral("{}"), 0, QString()});
            return;
        }
        finish(task, answer);
    });
}

// Replaces the answer to a document task by OutcomeUnknownCode where the register may have made
// the document without telling so. A plain failure would invite a repeat and with it a second
// document. Types without a rule, or whose rule does not mark them as a document, pass unchanged.
// The library's answer text is kept in the replacement.
KktDevice::Answer KktDevice::outcomeOf(const QJsonObject& task, const Answer& answer)
{
    const QString type = task.value(QStringLiteral("type")).toString();
    const Kkt::TaskBodyRule* rule = KktPrintingShared::findRow(Kkt::taskBodyRules, &Kkt::TaskBodyRule::type, type);
    if (!rule || !rule->document)
        return answer;
    const bool linkFailed = KktPrintingShared::findRow(linkFailures, &LinkFailure::code, answer.errorCode) != nullptr;
    // A document made is told by its answer: one that cannot be read does
    // not tell what the register made.
    const QJsonDocument parsed = QJsonDocument::fromJson(answer.answer.toUtf8());
    // Success with a text that is no JSON object, such as an empty one, counts as unreadable. With
    // an error code the text is not judged, as the code already tells the result.
    const bool unreadable = answer.errorCode == 0 && !parsed.isObject();
    // A receipt the library found closed only after its close failed is
    // answered with the register's last document, which on a register other
    // terminals use may be another sale's, made after that sale cancelled ours.
    const bool closedAfterFailure = answer.errorCode == 0
        && parsed.object().value(QStringLiteral("warnings")).toObject().value(QStringLiteral("closedAfterFailure")).toBool();
    if (!linkFailed && !unreadable && !closedAfterFailure)
        return answer;
    qCritical().noquote() << "[KKT][ORBEK] op=task type=" + type << "outcome unknown:" << answer.errorCode
                          << (closedAfterFailure ? QStringLiteral("found closed after its close failed") : answer.error);
    // Comes before the general text because this answer can be read and has error code 0: it needs
    // a message of its own, since the library's error would explain nothing.
    if (closedAfterFailure)
        return {answer.answer, Kkt::IDevice::OutcomeUnknownCode,
                tr("Чек найден закрытым только после сбоя его закрытия, последний документ кассы мог быть "
                   "сделан для другой продажи: проверьте кассу")};
    const QString reason = unreadable ? tr("ответ кассы не удалось прочитать") : answer.error;
    return {answer.answer, Kkt::IDevice::OutcomeUnknownCode,
            tr("Ответ кассы не получен, документ мог быть проведён: проверьте кассу (%1)").arg(reason)};
}

// Builds the answer in one request when the task names a document, else in two: the last fiscal
// parameters, then the document they point to. The steps are not announced, so these inner
// requests send no start or end signals.
void KktDevice::readLastDocument(const QSharedPointer<Kkt::ITask>& task)
{
    // A number of zero or below, or a task of another class under this type, asks for the last
    // document.
    const auto* query = dynamic_cast<const Kkt::LastDocumentTask*>(task.data());
    if (query && query->number > 0) {
        // A document of the storage by its number: its own tags tell its
        // number, sign and time too.
        const QJsonObject request{{QStringLiteral("type"), QStringLiteral("getFnDocument")},
                                  {QStringLiteral("fiscalDocumentNumber"), query->number}};
        runStep(request, false, QString(), [this, task](const Answer& document) {
            if (document.errorCode != 0) {
                finish(task, document);
                return;
            }
            const QJsonObject tags = documentOf(document).object();
            finish(task, {QString::fromUtf8(QJsonDocument(documentByNumber(tags).toJson()).toJson()), 0, {}});
        });
        return;
    }
    runStep({{QStringLiteral("type"), QStringLiteral("getLastFiscalParams")}}, false, QString(),
            [this, task](const Answer& params) {
                if (params.errorCode != 0) {
                    finish(task, params);
                    return;
                }
                const QJsonObject last = documentOf(params).object();
                const qint64 number = Kkt::wholeNumber(last.value(QStringLiteral("fiscalDocumentNumber")));
                // Without a number the storage can be asked for, the answer is made from the
                // parameters alone and the second request is not sent.
                if (Kkt::documentNumber(number) < 0) {
                    finish(task, {QString::fromUtf8(QJsonDocument(lastDocumentOf(last, {}).toJson()).toJson()), 0, {}});
                    return;
                }
                // The document itself tells its type, total and receipt
                // number; a storage that keeps no data of it leaves them unknown.
                const QJsonObject request{{QStringLiteral("type"), QStringLiteral("getFnDocument")},
                                          {QStringLiteral("fiscalDocumentNumber"), number}};
                // Unlike in the query by number, a failure here is not the task's failure: the
                // parameters already read are still reported with code 0, and the missing tags
                // leave the document's details at their defaults.
                runStep(request, false, QString(), [this, task, last](const Answer& document) {
                    const QJsonObject tags = document.errorCode == 0 ? documentOf(document).object() : QJsonObject();
                    finish(task, {QString::fromUtf8(QJsonDocument(lastDocumentOf(last, tags).toJson()).toJson()), 0, {}});
                });
            });
}

// Gives all the positions or none: one position of another form empties the whole list, so that a
// partial list is never taken for the receipt. A missing tag is wrapped as a single value that is
// no object and gives the empty list too.
QList<Kkt::LastDocument::Line> KktDevice::linesOf(const QJsonValue& positions)
{
    // One position is the tag's object, several an array of them.
    const QJsonArray all = positions.isArray() ? positions.toArray() : QJsonArray{positions};
    QList<Kkt::LastDocument::Line> lines;
    for (const QJsonValue& value : all) {
        const QJsonObject position = value.toObject();
        const QJsonValue quantity = position.value(QStringLiteral("1023"));
        const QJsonValue amount = position.value(QStringLiteral("1043"));
        // A position of another form: the positions are not known.
        if (!value.isObject() || !quantity.isDouble() || !amount.isDouble() || amount.toDouble() < 0)
            return {};
        // The quantity is kept in thousandths, so 1.5 becomes 1500. It is rounded because the
        // product can fall just short: 1.001 times 1000 is 1000.9999999999999 in a double, which a
        // plain cast would cut to 1000 instead of 1001.
        lines.append({position.value(QStringLiteral("1030")).toString().simplified(),
                      qint64(std::llround(quantity.toDouble() * 1000)), qint64(Kkt::hundredthsOfUnits(amount.toDouble()))});
    }
    return lines;
}

// The first attribute with the sale mark's name wins, and the empty text means that none has it.
// The name is compared with its inner spaces collapsed, while the value loses just its outer ones.
QString KktDevice::saleMarkOf(const QJsonValue& userAttributes)
{
    // One user attribute is the tag's object, several an array of them.
    const QJsonArray all = userAttributes.isArray() ? userAttributes.toArray() : QJsonArray{userAttributes};
    for (const QJsonValue& value : all) {
        const QJsonObject attribute = value.toObject();
        if (attribute.value(QStringLiteral("1085")).toString().simplified() == Kkt::LastDocument::SaleMarkName)
            return attribute.value(QStringLiteral("1086")).toString().trimmed();
    }
    return {};
}

// Brings both forms of the sign to ten decimal digits with leading zeros, so signs from different
// answers can be compared as text. A sign it cannot read gives the empty text.
QString KktDevice::signOf(const QJsonValue& sign)
{
    if (sign.isDouble()) {
        const qint64 value = Kkt::wholeNumber(sign);
        // The sign is a 32-bit value, so a number above 4294967295 is no sign. 12345 becomes
        // "0000012345".
        return value >= 0 && value <= 4294967295LL ? QString::number(value).rightJustified(10, QLatin1Char('0'))
                                                    : QString();
    }
    // The storage's requisite: its kind and length (two bytes), then the
    // sign's four bytes, in hexadecimal; in the short form the sign alone.
    QString hex = sign.toString().trimmed();
    // Twelve digits ending in 00003039 lose their first four; 3039 in hexadecimal is 12345, which
    // gives "0000012345". After this step a text longer than eight digits is refused, and so is an
    // empty one.
    if (hex.size() == 12)
        hex = hex.mid(4);
    bool ok = false;
    const qulonglong value = hex.size() <= 8 ? hex.toULongLong(&ok, 16) : 0;
    return ok ? QString::number(value).rightJustified(10, QLatin1Char('0')) : QString();
}

// Puts the document's tags under the names getLastFiscalParams uses, so that lastDocumentOf serves
// both queries. No shift number is among them; lastDocumentOf takes it from the document's own
// tag.
Kkt::LastDocument KktDevice::documentByNumber(const QJsonObject& document)
{
    const QJsonObject tags = document.value(QStringLiteral("documentTLV")).toObject();
    const QJsonObject params{{QStringLiteral("fiscalDocumentNumber"), tags.value(QStringLiteral("1040"))},
                             {QStringLiteral("fiscalDocumentSign"), signOf(tags.value(QStringLiteral("1077")))},
                             {QStringLiteral("fiscalDocumentDateTime"), tags.value(QStringLiteral("1012"))},
                             {QStringLiteral("fnNumber"), tags.value(QStringLiteral("1041"))},
                             {QStringLiteral("registrationNumber"), tags.value(QStringLiteral("1037"))}};
    return lastDocumentOf(params, document);
}

// Fills the result in two layers: the parameters give the number, sign, time and register, then
// the document's tags add the type, sums and positions. What neither layer tells stays at the
// defaults of LastDocument, so an unread field is not mistaken for a read one.
Kkt::LastDocument KktDevice::lastDocumentOf(const QJsonObject& lastParams, const QJsonObject& document)
{
    Kkt::LastDocument last;
    const qint64 number = Kkt::wholeNumber(lastParams.value(QStringLiteral("fiscalDocumentNumber")));
    last.documentNumber = number == 0 ? 0 : Kkt::documentNumber(number);
    last.fiscalSign = Kkt::fiscalSign(lastParams.value(QStringLiteral("fiscalDocumentSign")).toString());
    const QDateTime at =
        QDateTime::fromString(lastParams.value(QStringLiteral("fiscalDocumentDateTime")).toString(), Qt::ISODate);
    // A time that is missing or cannot be read is given as 0.
    last.dateTime = at.isValid() ? at.toSecsSinceEpoch() : 0;
    last.fnNumber = Kkt::registerNumber(lastParams.value(QStringLiteral("fnNumber")).toString());
    last.registerNumber = Kkt::registerNumber(lastParams.value(QStringLiteral("registrationNumber")).toString());
    last.shiftNumber = Kkt::wholeNumber(lastParams.value(QStringLiteral("shiftNumber")));

    const QJsonObject tags = document.value(QStringLiteral("documentTLV")).toObject();
    const QString kind = tags.value(QStringLiteral("fiscalDocumentType")).toString();
    // The tags count only when they carry the number of the parameters. Otherwise the sums of one
    // document would be joined to the sign of another; the result then keeps what the parameters
    // told.
    if (tags.isEmpty() || Kkt::wholeNumber(tags.value(QStringLiteral("1040"))) != number)
        return last;
    const qint64 operation = Kkt::wholeNumber(tags.value(QStringLiteral("1054")));
    if (kind == QLatin1String("receipt") || kind == QLatin1String("receiptCorrection")) {
        const bool correction = kind == QLatin1String("receiptCorrection");
        // Operation 1 is a sale and 2 its return, each with a form for corrections. For example, a
        // receiptCorrection with operation 2 gives SellReturnCorrection, and a receipt with
        // operation 3 gives Other.
        last.documentType = operation == 1   ? (correction ? Kkt::LastDocument::SellCorrection : Kkt::LastDocument::Sell)
                            : operation == 2 ? (correction ? Kkt::LastDocument::SellReturnCorrection
                                                           : Kkt::LastDocument::SellReturn)
                                             : Kkt::LastDocument::Other;
        // A total that is missing, no number or negative is left unknown instead of being written
        // as 0.
        const QJsonValue total = tags.value(QStringLiteral("1020"));
        if (total.isDouble() && total.toDouble() >= 0)
            last.total = qint64(Kkt::hundredthsOfUnits(total.toDouble()));
        last.receiptNumber = Kkt::wholeNumber(tags.value(QStringLiteral("1042")));
        // The full form names the receipt: its positions, its payments, its
        // cashier (the short form tells only the type and the total).
        last.lines = linesOf(tags.value(QStringLiteral("1059")));
        if (!tags.value(QStringLiteral("short")).toBool()) {
            // Adds up the four tags; one that is missing or not above zero adds nothing. In the
            // full form a sum of 0 is therefore a known result, while for the short form nonCash
            // is not touched.
            qint64 nonCash = 0;
            for (const char* tag : {"1081", "1215", "1216", "1217"}) {
                const QJsonValue paid = tags.value(QLatin1String(tag));
                if (paid.isDouble() && paid.toDouble() > 0)
                    nonCash += qint64(Kkt::hundredthsOfUnits(paid.toDouble()));
            }
            last.nonCash = nonCash;
            last.operatorName = tags.value(QStringLiteral("1021")).toString().simplified();
            // Every tag of the document is there: a mark it does not show it does not carry.
            last.marksRead = true;
            last.saleMark = saleMarkOf(tags.value(QStringLiteral("1084")));
        }
    } else if (kind == QLatin1String("openShift") || kind == QLatin1String("closeShift")) {
        last.documentType = kind == QLatin1String("openShift") ? Kkt::LastDocument::OpenShift
                                                               : Kkt::LastDocument::CloseShift;
        // A shift document has no total and no receipt number, so both are set to a known 0
        // instead of staying unknown.
        last.total = 0;
        last.receiptNumber = 0;
    } else if (!kind.isEmpty()) {
        last.documentType = Kkt::LastDocument::Other;
    }
    // Runs for every kind of document: the shift number in the document itself replaces the one
    // from the parameters, which stays when the tag is missing.
    if (const qint64 shift = Kkt::wholeNumber(tags.value(QStringLiteral("1038"))); shift >= 0)
        last.shiftNumber = shift;
    return last;
}

// Waits by a timer, so the thread goes on with its events meanwhile. With this device as the
// timer's context the step is dropped if the device is destroyed during the pause.
void KktDevice::afterPause(std::function<void()> next)
{
    QTimer::singleShot(m_statusPollIntervalMs, this, std::move(next));
}

// Runs begin, pause, poll, decline and finish in this order. The answer to the begin step is not
// looked at, since the polled status is what the task reports. The device stays busy until the
// decline has been answered, so no other task's step comes between.
void KktDevice::executeCheck(const QSharedPointer<Kkt::ITask>& task)
{
    const QJsonObject begin = m_builder.build(task);
    qCDebug(orbekTaskLog) << "[KKT][ORBEK]" << " op=task json=" << logText(begin);
    runStep(begin, true, QStringLiteral("BeginMarkingCodeValidation"), [this, task](const Answer&) {
        afterPause([this, task] {
            pollStatus(0, [this, task](const Answer& status) {
                // The code is declined whatever the check said, so that
                // nothing of it stays with the register; the answer is the
                // status.
                runStep(m_builder.declineMarkingCode(), true, QStringLiteral("DeclineMarkingCode"),
                        [this, task, status](const Answer&) { finish(task, status); });
            });
        });
    });
}

// Handles one code per call and calls itself for the rest, so the codes go through begin, poll and
// accept strictly one after another. The result of the accept step decides; the begin and status
// answers do not. With three codes of which the second is not accepted, the third is still tried
// and the task ends with the second's answer.
void KktDevice::acceptCodes(const QSharedPointer<Kkt::ITask>& task, QList<QByteArray> codes, int plannedStatus,
                            std::shared_ptr<Answer> firstFailure)
{
    const QByteArray code = codes.takeFirst();
    runStep(m_builder.beginMarkingCodeValidation(code, plannedStatus), true, QStringLiteral("BeginMarkingCodeValidation"),
            [this, task, codes, plannedStatus, firstFailure](const Answer&) {
                afterPause([this, task, codes, plannedStatus, firstFailure] {
                    pollStatus(0, [this, task, codes, plannedStatus, firstFailure](const Answer&) {
                        runStep(m_builder.acceptMarkingCode(), true, QStringLiteral("AcceptMarkingCode"),
                                [this, task, codes, plannedStatus, firstFailure](const Answer& accepted) {
                                    std::shared_ptr<Answer> failure = firstFailure;
                                    // Just the first failure is kept; later ones do not replace
                                    // it.
                                    if (!failure && accepted.errorCode != 0)
                                        failure = std::make_shared<Answer>(accepted);
                                    if (!codes.isEmpty()) {
                                        acceptCodes(task, codes, plannedStatus, failure);
                                        return;
                                    }
                                    // A code that was not accepted is the
                                    // outcome, even when a later one was.
                                    finish(task, failure ? *failure : accepted);
                                });
                    });
                });
            });
}

// Asks for the validation status until it is ready or the attempts run out, with a pause between
// two requests. `attempt` counts from 0. A failed request has no "ready" and is repeated like a
// status that is not ready yet.
void KktDevice::pollStatus(int attempt, Then done)
{
    const QJsonObject request = m_builder.getMarkingCodeValidationStatus();
    qCDebug(orbekTaskLog) << "[KKT][ORBEK]" << " op=task json=" << logText(request);
    runStep(request, true, QStringLiteral("GetMarkingCodeValidationStatus"),
            [this, attempt, done = std::move(done)](const Answer& status) {
                const QJsonValue ready = documentOf(status).object().value(QStringLiteral("ready"));
                // With a limit of 3 the requests have the attempts 0, 1 and 2; the one with
                // attempt 2 hands on its status even when it is not ready. `done` must therefore
                // not take the status for a finished check. A limit of 1 or less still sends one
                // request.
                if ((ready.isBool() && ready.toBool()) || attempt >= m_statusPollLimit - 1) {
                    done(status);
                    return;
                }
                afterPause([this, attempt, done] { pollStatus(attempt + 1, done); });
            });
}

// -- service answers

QFuture<QJsonObject> KktDevice::ofdDiagnostics()
{
    // Goes through addTask instead of straight to the driver, so that the question waits its turn
    // among the device's other tasks and is not refused by a busy driver.
    return vl::then(addTask(m_ofdExchangeStatusTask, false),
        [](const Kkt::IDevice::PromiseAnswer& answer) { return Kkt::ofdDiagnosticsOf(answer.answer.object()); });
}

// Fields missing from the answer are written as 0 or the empty text over the earlier values.
void KktDevice::onDeviceInfo(const QJsonDocument& answer)
{
    const QJsonObject device = answer.object().value(QStringLiteral("deviceInfo")).toObject();
    Kkt::DeviceInfo& info = mutableInfo();
    info.modelCode = device.value(QStringLiteral("model")).toInt();
    row().deviceModel = device.value(QStringLiteral("modelName")).toString();
    const QString serial = device.value(QStringLiteral("serial")).toString();
    // The new serial number is stored before the signal, so its receivers find it in the row
    // already. The first number read into an empty field is not reported as a change.
    const QString previous = std::exchange(row().serialNumber, serial);
    if (!previous.isEmpty() && previous != serial)
        emit serialNumberActuallyChanged(previous, serial);
    row().configurationVersion = device.value(QStringLiteral("configurationVersion")).toString();
    row().ffdVersion = device.value(QStringLiteral("ffdVersion")).toString();
    info.fnFfdVersion = device.value(QStringLiteral("fnFfdVersion")).toString();
    info.firmwareVersion = device.value(QStringLiteral("firmwareVersion")).toString();
    info.receiptLineLength = device.value(QStringLiteral("receiptLineLength")).toInt();
    info.receiptLineLengthPix = device.value(QStringLiteral("receiptLineLengthPix")).toInt();
    emit changed(false);
}

void KktDevice::onDeviceStatus(const QJsonDocument& answer)
{
    const QJsonObject status = answer.object().value(QStringLiteral("deviceStatus")).toObject();
    Kkt::DeviceInfo& info = mutableInfo();
    info.shiftStateName = status.value(QStringLiteral("shift")).toString();
    info.deviceDateTime = QDateTime::fromString(status.value(QStringLiteral("currentDateTime")).toString(), Qt::ISODateWithMs);
    // A time that cannot be read counts as second 0, which lies far more than 300 seconds from
    // now, so dateTimeIsError is sent for it too, with the invalid time. A register exactly five
    // minutes off is still accepted, in either direction.
    const qint64 registerSeconds = info.deviceDateTime.isValid() ? info.deviceDateTime.toSecsSinceEpoch() : 0;
    if (qAbs(QDateTime::currentSecsSinceEpoch() - registerSeconds) > 300)
        emit dateTimeIsError(info.deviceDateTime);
    emit changed(false);
}

void KktDevice::onFnInfo(const QJsonDocument& answer)
{
    // Fills both the device's info and its row from the one "fnInfo" object; an answer without it
    // passes an empty object on.
    Kkt::readFnInfo(answer.object().value(QStringLiteral("fnInfo")).toObject(), mutableInfo(), row());
    emit changed(false);
}

void KktDevice::onOfdExchangeStatus(const QJsonDocument& answer)
{
    Kkt::readExchangeStatus(answer.object(), row());
    emit changed(false);
}

void KktDevice::onRegistrationInfo(const QJsonDocument& answer)
{
    Kkt::readRegistrationInfo(answer.object(), row(), QStringLiteral("address"));
    emit changed(false);
}

} // namespace Orbek
