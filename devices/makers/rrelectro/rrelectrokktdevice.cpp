#include "devices/makers/rrelectro/rrelectrokktdevice.h"

#include "devices/kkt/answercodes.h"
#include "devices/kkt/jsonserviceanswers.h"
#include "devices/kkt/ofddiagnostics.h"
#include "devices/kkt/registernumbers.h"
#include "devices/kkt/tasks/customtask.h"
#include "devices/kkt/tasks/lastdocumenttask.h"
#include "devices/kkt/tasks/markingaccepttask.h"
#include "devices/kkt/tasks/markingchecktask.h"
#include "devices/shared/addresscheck.h"
#include "devices/shared/continuation.h"
#include "devices/shared/rowuuid.h"
#include "devices/shared/tablerow.h"
#include "devices/shared/whenfinished.h"
#include "devices/tables/kkt-task-bodies.h"

#include <QDebug>
#include <QJsonArray>

namespace RRElectro {

namespace {

const QString notReadyText = QStringLiteral("ККТ не готов, возможно не заданы настройки");

QJsonDocument documentOf(const RRElectroDriver::RRElectroAnswer& answer)
{
    return QJsonDocument::fromJson(answer.answer.toUtf8());
}

// A date-time of the library as the terminal's local time: the library
// states the register's clock as a UTC moment ("...Z"); a text without a zone
// is the local time itself.
QDateTime localDateTime(const QString& text)
{
    const QDateTime at = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (!at.isValid())
        return {};
    return at.toLocalTime();
}

} // namespace

int KktDevice::operatorPassword(const QJsonObject& settings)
{
    // Absent: the setting's default. Present, it is the register's password
    // or nothing: never the default in place of what the manager typed.
    const QJsonValue value = settings.value(QStringLiteral("OperatorPassword"));
    if (value.isUndefined() || value.isNull())
        return DefaultOperatorPassword;
    return KktPrintingShared::AddressCheck::storedNumber(value);
}

KktDevice::KktDevice(const QJsonObject& settings, QObject* parent)
    : Kkt::IDevice(settings, Kkt::Family::RRElectro, parent), m_members(operatorPassword(settings))
{
    if (m_members.operatorPassword() < 0)
        m_settingsRefusal = tr("Настройка OperatorPassword не прочитана: %1")
                                .arg(KktPrintingShared::AddressCheck::numberProblem(
                                    settings.value(QStringLiteral("OperatorPassword")).toVariant()));
    const auto serviceTask = [this](const char* type, const QString& name) {
        return QSharedPointer<Kkt::ITask>(QSharedPointer<Kkt::CustomTask>::create(
            name, QJsonObject{{QStringLiteral("type"), QLatin1String(type)},
                              {QStringLiteral("password"), m_members.operatorPassword()}}));
    };
    m_deviceInfoTask = serviceTask("getDeviceInfo", {});
    m_deviceStatusTask = serviceTask("getDeviceStatus", QStringLiteral("getDeviceStatus"));
    m_fnInfoTask = serviceTask("getFnInfo", {});
    m_ofdExchangeStatusTask = serviceTask("ofdExchangeStatus", {});
    m_registrationInfoTask = serviceTask("getRegistrationInfo", {});

    m_driver.setComFile(settings.value(QStringLiteral("ComFile")).toString());
    m_driver.setIpPort(settings.value(QStringLiteral("IPPort")).toString().toInt());
    m_driver.setBaudRate(settings.value(QStringLiteral("BaudRate")).toString());
    m_driver.setIpAddress(settings.value(QStringLiteral("IPAddress")).toString());
    setConstConnection(false);
    connect(&m_driver, &RRElectroDriver::kktConnectedChanged, this, &KktDevice::onKktConnectedChanged);
    connect(&m_driver, &RRElectroDriver::error, this, &KktDevice::error);

    addServiceHandler(m_deviceStatusTask, [this](const QJsonDocument& answer) { onDeviceStatus(answer); });
    addServiceHandler(m_deviceInfoTask, [this](const QJsonDocument& answer) { onDeviceInfo(answer); });
    addServiceHandler(m_ofdExchangeStatusTask, [this](const QJsonDocument& answer) { onExchangeStatus(answer); });
    addServiceHandler(m_registrationInfoTask, [this](const QJsonDocument& answer) { onRegistrationInfo(answer); });
    addServiceHandler(m_fnInfoTask, [this](const QJsonDocument& answer) { onFnInfo(answer); });
}

QSharedPointer<Kkt::ITask> KktDevice::statusTask()
{
    return m_deviceStatusTask;
}

QList<QSharedPointer<Kkt::ITask>> KktDevice::serviceTasks()
{
    return {m_deviceStatusTask, m_deviceInfoTask, m_fnInfoTask, m_ofdExchangeStatusTask, m_registrationInfoTask};
}

QFuture<bool> KktDevice::kktConnect()
{
    if (!m_settingsRefusal.isEmpty()) {
        emit error(m_settingsRefusal);
        qCritical().noquote() << Q_FUNC_INFO << m_settingsRefusal;
        return QtFuture::makeReadyFuture(false);
    }
    if (!m_driver.hasAddress()) {
        const QString text = tr(notReadyText.toUtf8().constData());
        emit error(text);
        qCritical().noquote() << Q_FUNC_INFO << text;
        return QtFuture::makeReadyFuture(false);
    }
    if (m_driver.isConnected())
        return QtFuture::makeReadyFuture(true);
    if (m_pendingConnect)
        return m_pendingConnect->future();
    m_pendingConnect = std::make_shared<KktPrintingShared::SurePromise<bool>>(false);
    const QFuture<bool> result = m_pendingConnect->future();
    m_driver.connect();
    return result;
}

void KktDevice::onKktConnectedChanged(bool connected)
{
    if (const auto pending = std::exchange(m_pendingConnect, nullptr))
        pending->finish(connected);
    setKktConnected(connected);
}

QFuture<bool> KktDevice::kktDisconnect()
{
    return QtFuture::makeReadyFuture(true);
}

// -- status poll

void KktDevice::onDeviceStatus(const QJsonDocument& answer)
{
    const QJsonObject status = answer.object().value(QStringLiteral("deviceStatus")).toObject();
    Kkt::DeviceInfo& info = mutableInfo();
    info.shiftStateName = status.value(QStringLiteral("shift")).toString();
    info.deviceDateTime = localDateTime(status.value(QStringLiteral("currentDateTime")).toString());
    const qint64 registerSeconds = info.deviceDateTime.isValid() ? info.deviceDateTime.toSecsSinceEpoch() : 0;
    if (qAbs(QDateTime::currentSecsSinceEpoch() - registerSeconds) > 300)
        emit dateTimeIsError(info.deviceDateTime);
    emit changed(false);
}

void KktDevice::onDeviceInfo(const QJsonDocument& answer)
{
    const QJsonObject device = answer.object().value(QStringLiteral("deviceInfo")).toObject();
    Kkt::DeviceInfo& info = mutableInfo();
    info.modelCode = device.value(QStringLiteral("model")).toInt();
    row().deviceModel = device.value(QStringLiteral("modelName")).toString();
    const QString serial = device.value(QStringLiteral("serial")).toString();
    const QString previous = row().serialNumber;
    row().serialNumber = serial;
    if (!previous.isEmpty() && previous != serial)
        emit serialNumberActuallyChanged(previous, serial);
    row().configurationVersion = QString::number(device.value(QStringLiteral("configurationVersion")).toInt());
    row().ffdVersion = device.value(QStringLiteral("ffdVersion")).toString();
    info.fnFfdVersion = device.value(QStringLiteral("fnFfdVersion")).toString();
    info.firmwareVersion = device.value(QStringLiteral("firmwareVersion")).toString();
    info.receiptLineLength = device.value(QStringLiteral("receiptLineLength")).toInt();
    info.receiptLineLengthPix = device.value(QStringLiteral("receiptLineLengthPix")).toInt();
    emit changed(false);
}

void KktDevice::onFnInfo(const QJsonDocument& answer)
{
    const QString known = row().fnNumber;
    Kkt::readFnInfo(answer.object(), mutableInfo(), row());
    keepGoodNumber(row().fnNumber, known, "fnNumber");
    emit changed(false);
}

void KktDevice::keepGoodNumber(QString& read, const QString& known, const char* what)
{
    // A number of the wrong form is no number of the register's: the one
    // known before stays (an unregistered register states none at all).
    if (read.isEmpty() || !Kkt::registerNumber(read).isEmpty()) {
        read = read.trimmed();
        return;
    }
    qWarning().noquote() << Q_FUNC_INFO << what << "of a wrong form kept out:" << read.left(40);
    read = known;
}

void KktDevice::onExchangeStatus(const QJsonDocument& answer)
{
    Kkt::readExchangeStatus(answer.object(), row());
    emit changed(false);
}

void KktDevice::onRegistrationInfo(const QJsonDocument& answer)
{
    const QString known = row().registrationNumber;
    Kkt::readRegistrationInfo(answer.object(), row(), QStringLiteral("paymentsAddress"));
    keepGoodNumber(row().registrationNumber, known, "registrationNumber");
    emit changed(false);
}

QFuture<QJsonObject> KktDevice::ofdDiagnostics()
{
    return vl::then(addTask(m_ofdExchangeStatusTask, false),
        [](const Kkt::IDevice::PromiseAnswer& answer) { return Kkt::ofdDiagnosticsOf(answer.answer.object()); });
}

// -- task execution

namespace {

// A request that ended without an answer still answers its task once.
RRElectroDriver::RRElectroAnswer failedRequest()
{
    return {{}, Kkt::AnswerCode::NoAnswer, QObject::tr("Запрос к драйверу ККТ не выполнен")};
}

QString compact(const QJsonObject& document)
{
    return QString::fromUtf8(QJsonDocument(document).toJson(QJsonDocument::Compact));
}

} // namespace

void KktDevice::request(const QJsonObject& document, Then then)
{
    KktPrintingShared::whenFinished(
        m_driver.execTask(compact(document)), this,
        [document, then = std::move(then)](const KktPrintingShared::Settled<Answer>& answer) {
            then(outcomeOf(document, answer.value ? *answer.value : failedRequest()));
        });
}

void KktDevice::runStep(const QString& stepName, const QJsonObject& document, Then then)
{
    const QString uuid = KktPrintingShared::newRowUuid();
    emit taskStartExecute(uuid, stepName, QJsonDocument(document));
    request(document, [this, uuid, then = std::move(then)](const Answer& answer) {
        emit taskEndExecute(uuid, documentOf(answer), answer.errorCode, answer.error);
        then(answer);
    });
}

void KktDevice::finish(const QSharedPointer<Kkt::ITask>& task, const Answer& answer)
{
    setBusy(false);
    emit _taskExecuted(task, documentOf(answer), answer.errorCode, answer.error);
}

void KktDevice::taskExecute(const QSharedPointer<Kkt::ITask>& task)
{
    setBusy(true);
    if (task->type == Kkt::MarkingCheck) {
        executeCheck(task);
    } else if (task->type == Kkt::MarkingAccept) {
        const auto& accept = static_cast<const Kkt::MarkingAcceptTask&>(*task);
        QList<QByteArray> codes;
        for (const QByteArray& code : accept.codes) {
            if (!code.isEmpty())
                codes.append(code);
        }
        if (codes.isEmpty()) {
            // Nothing to accept is an answer of its own, never a silent success.
            finish(task, {{}, Kkt::AnswerCode::NoCodes, tr("Нет кодов маркировки для приёма")});
            return;
        }
        acceptCodes(task, codes, accept.itemEstimatedStatus);
    } else if (task->type == Kkt::LastDocumentQuery) {
        readLastDocument(task);
    } else {
        executeSingle(task);
    }
}

void KktDevice::executeSingle(const QSharedPointer<Kkt::ITask>& task)
{
    const KktDeviceMembers::Document document = m_members.taskDocument(task);
    if (!document.error.isEmpty()) {
        finish(task, {{}, Kkt::AnswerCode::NoAnswer, document.error});
        return;
    }
    const bool makes = makesDocument(document.object);
    const auto send = [this, task, object = document.object, makes] {
        Then done = [this, task, makes](const Answer& answer) {
            // The library could not cancel what it opened, or did not get
            // that far: the receipt may be open on the register.
            if (makes && answer.errorCode == Kkt::IDevice::OutcomeUnknownCode)
                ownOpen().setLeftOpen(true);
            finish(task, answer);
        };
        if (task->journaled)
            runStep(task->name(), object, std::move(done));
        else
            request(object, std::move(done));
    };
    // A receipt of ours left open would refuse the document.
    if (makes && ownOpen().mayBeOpen())
        settleOpenDocument([send](int, bool) { send(); });
    else
        send();
}

bool KktDevice::makesDocument(const QJsonObject& document)
{
    const Kkt::TaskBodyRule* rule = KktPrintingShared::findRow(Kkt::taskBodyRules, &Kkt::TaskBodyRule::type,
                                                               document.value(QStringLiteral("type")).toString());
    return rule && rule->document;
}

void KktDevice::settleOpenDocument(std::function<void(int open, bool cancelled)> then)
{
    KktPrintingShared::whenFinished(
        m_driver.settleOpenDocument(m_members.operatorPassword(), ownOpen().mayBeOpen()), this,
        [this, then = std::move(then)](const KktPrintingShared::Settled<Answer>& settled) {
            const Answer answer = settled.value ? *settled.value : failedRequest();
            const QJsonObject state = documentOf(answer).object();
            if (state.value(QStringLiteral("cancelled")).toBool())
                qWarning().noquote() << Q_FUNC_INFO << "a receipt this terminal left open was cancelled";
            if (answer.errorCode != 0)
                qCritical().noquote() << Q_FUNC_INFO << "the open document was not settled:" << answer.errorCode
                                      << answer.error;
            else
                ownOpen().settle();
            const QJsonValue open = state.value(QStringLiteral("openDocument"));
            then(open.isBool() ? int(open.toBool()) : -1, answer.errorCode == 0 && state.value(QStringLiteral("cancelled")).toBool());
        });
}

KktDevice::Answer KktDevice::outcomeOf(const QJsonObject& task, Answer answer)
{
    const QString type = task.value(QStringLiteral("type")).toString();
    const Kkt::TaskBodyRule* rule = KktPrintingShared::findRow(Kkt::taskBodyRules, &Kkt::TaskBodyRule::type, type);
    if (!rule || !rule->document)
        return answer;
    QString reason;
    if (answer.errorCode != 0) {
        // The register's refusals are its error bytes (above 0); the
        // library's own failures (below 0: its link, its reading of answers)
        // and its internal error may have broken off after the register
        // acted. A task that could not connect, or found no driver library,
        // sent nothing.
        const bool unreached = answer.error == QLatin1String("fr connection failed");
        if (unreached)
            return {answer.answer, Kkt::AnswerCode::NotSent, answer.error};
        const bool broke = (answer.errorCode < 0 || answer.errorCode == SystemErrorCode)
                           && answer.errorCode != Kkt::AnswerCode::NoLibrary;
        if (!broke)
            return answer;
        reason = answer.error;
    } else {
        QJsonObject root = QJsonDocument::fromJson(answer.answer.toUtf8()).object();
        QJsonObject params = root.value(QStringLiteral("fiscalParams")).toObject();
        // The register's and the storage's numbers of a wrong form are not
        // passed on as theirs.
        for (const char* key : {"fnNumber", "registrationNumber"}) {
            const QJsonValue number = params.value(QLatin1String(key));
            if (number.isUndefined() || !Kkt::registerNumber(number.toString()).isEmpty())
                continue;
            qWarning().noquote() << Q_FUNC_INFO << type << key << "of a wrong form kept out:" << number.toVariant().toString().left(40);
            params.remove(QLatin1String(key));
        }
        if (root.contains(QStringLiteral("fiscalParams"))) {
            root.insert(QStringLiteral("fiscalParams"), params);
            answer.answer = QString::fromUtf8(QJsonDocument(root).toJson(QJsonDocument::Compact));
        }
        // A receipt is told by its document number and fiscal sign: without
        // them in the register's form (the library answers a receipt whose
        // closing answer it lost with the storage's last number and no sign,
        // also when the register made none) the answer does not tell which
        // document, if any, the register made.
        if (!rule->receipt
            || (Kkt::documentNumber(Kkt::wholeNumber(params.value(QStringLiteral("fiscalDocumentNumber")))) > 0
                && !Kkt::fiscalSign(params.value(QStringLiteral("fiscalDocumentSign")).toString()).isEmpty()))
            return answer;
        reason = tr("ответ кассы не назвал номер и фискальный признак документа");
    }
    qCritical().noquote() << Q_FUNC_INFO << type << "outcome unknown:" << answer.errorCode << answer.error;
    return {answer.answer, Kkt::IDevice::OutcomeUnknownCode,
            tr("Ответ кассы не получен, документ мог быть проведён: проверьте кассу (%1)").arg(reason)};
}

void KktDevice::readLastDocument(const QSharedPointer<Kkt::ITask>& task)
{
    const auto query = [this](const char* type) {
        return QJsonObject{{QStringLiteral("type"), QLatin1String(type)},
                           {QStringLiteral("password"), m_members.operatorPassword()}};
    };
    // Nothing of ours is in doubt: a receipt open since the start is not ours.
    if (const auto* question = dynamic_cast<const Kkt::LastDocumentTask*>(task.data()); question && question->tellOnly)
        ownOpen().settleStart();
    // A receipt of ours left open is cancelled before the register tells
    // what it made: nothing is left that could still become a document.
    settleOpenDocument([this, task, query](int open, bool cancelled) {
        request(query("getFnStatus"), [this, task, query, open, cancelled](const Answer& status) {
            if (status.errorCode != 0 || status.answer.isEmpty()) {
                finish(task, status.errorCode != 0 ? status : failedRequest());
                return;
            }
            request(query("getFnInfo"), [this, task, query, status, open, cancelled](const Answer& storage) {
                request(query("getRegistrationInfo"), [this, task, status, storage, open,
                                                       cancelled](const Answer& registration) {
                    Kkt::LastDocument last = lastDocumentOf(documentOf(status).object(), documentOf(storage).object(),
                                                            documentOf(registration).object());
                    last.openDocument = open;
                    last.cancelledOpen = cancelled;
                    finish(task, {QString::fromUtf8(QJsonDocument(last.toJson()).toJson()), 0, {}});
                });
            });
        });
    });
}

Kkt::LastDocument KktDevice::lastDocumentOf(const QJsonObject& fnStatus, const QJsonObject& fnInfo,
                                                   const QJsonObject& registration)
{
    Kkt::LastDocument last;
    const qint64 number =
        Kkt::wholeNumber(fnStatus.value(QStringLiteral("fnStatus")).toObject().value(QStringLiteral("fiscalDocumentNumber")));
    last.documentNumber = number == 0 ? 0 : Kkt::documentNumber(number);
    last.fnNumber = Kkt::registerNumber(fnInfo.value(QStringLiteral("serial")).toString());
    last.registerNumber = Kkt::registerNumber(
        registration.value(QStringLiteral("device")).toObject().value(QStringLiteral("registrationNumber")).toString());
    return last;
}

void KktDevice::executeCheck(const QSharedPointer<Kkt::ITask>& task)
{
    runStep(QStringLiteral("BeginMarkingCodeValidation"), m_members.taskDocument(task).object,
            [this, task](const Answer& validation) {
                // The code is declined whatever the validation said; the
                // task's answer stays the validation's.
                runStep(QStringLiteral("DeclineMarkingCode"), m_members.declineDocument(),
                        [this, task, validation](const Answer&) { finish(task, validation); });
            });
}

void KktDevice::acceptCodes(const QSharedPointer<Kkt::ITask>& task, QList<QByteArray> codes, int itemEstimatedStatus)
{
    const QByteArray code = codes.takeFirst();
    runStep(QStringLiteral("BeginMarkingCodeValidation"), m_members.beginValidationDocument(code, itemEstimatedStatus),
            [this, task, code, codes, itemEstimatedStatus](const Answer&) {
                runStep(QStringLiteral("AcceptMarkingCode"), m_members.acceptDocument(),
                        [this, task, code, codes, itemEstimatedStatus](const Answer& accepted) {
                            qDebug() << Q_FUNC_INFO << "Accept code" << code;
                            if (codes.isEmpty())
                                finish(task, accepted);
                            else
                                acceptCodes(task, codes, itemEstimatedStatus);
                        });
            });
}

} // namespace RRElectro
