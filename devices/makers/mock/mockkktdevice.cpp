#include "devices/makers/mock/mockkktdevice.h"

#include "devices/kkt/tasks/customtask.h"
#include "devices/makers/mock/receiptcheck.h"
#include "devices/makers/orbek/taskjsonbuilder.h"
#include "devices/shared/rowuuid.h"

#include <QDateTime>
#include <QMutex>
#include <QMutexLocker>
#include <QRandomGenerator>
#include <QFuture>

namespace Mock {

namespace {

QMutex g_converterLock;
std::shared_ptr<const Kkt::ITaskJsonBuilder> g_defaultConverter;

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

} // namespace

KktDevice::KktDevice(const QJsonObject& settings, QObject* parent,
                     std::shared_ptr<const Kkt::ITaskJsonBuilder> converter)
    : Kkt::IDevice(settings, 0, parent),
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

std::shared_ptr<const Kkt::ITaskJsonBuilder> KktDevice::defaultConverter()
{
    QMutexLocker locker(&g_converterLock);
    if (!g_defaultConverter)
        g_defaultConverter = std::make_shared<const Orbek::TaskJsonBuilder>();
    return g_defaultConverter;
}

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

void KktDevice::taskExecute(const QSharedPointer<Kkt::ITask>& task)
{
    setBusy(true);
    const QString taskUuid = KktPrintingShared::newRowUuid();
    QJsonObject answer;
    int errorCode = 0;
    QString error;
    if (task->type == Kkt::Sell) {
        const QJsonDocument document = m_converter
                                           ? QJsonDocument(m_converter->build(task, receiptLineLengthPix()))
                                           : QJsonDocument();
        emit taskStartExecute(taskUuid, task->name(), document);
        const QString receiptError = ReceiptCheck::checkReceipt(document);
        const QString sumError = ReceiptCheck::checkSums(document);
        error = sumError.isEmpty() ? receiptError : sumError;
        if (error.isEmpty())
            answer = receiptAnswer(document);
        else
            errorCode = -1;
    } else {
        // The task as the first maker's register would get it, so that the
        // journal's row can be sent again as it stands; a task the converter
        // has no form for (a print) is recorded by its name.
        QJsonObject document = m_converter ? m_converter->build(task, receiptLineLengthPix()) : QJsonObject();
        if (document.isEmpty())
            document = QJsonObject{{QStringLiteral("type"), task->name()}};
        emit taskStartExecute(taskUuid, task->name(), QJsonDocument(document));
        answer = statusAnswer();
    }
    emit taskEndExecute(taskUuid, QJsonDocument(answer), errorCode, error);
    // Free again before it reports, so the next task may follow the report.
    setBusy(false);
    emit _taskExecuted(task, QJsonDocument(answer), errorCode, error);
}

QJsonObject KktDevice::receiptAnswer(const QJsonDocument& document)
{
    QRandomGenerator* random = QRandomGenerator::global();
    QString sign;
    for (int digit = 0; digit < 10; ++digit)
        sign.append(QChar(u'0' + random->bounded(10)));
    const QJsonObject fiscalParams{
        {QStringLiteral("fiscalDocumentDateTime"), registerTime()},
        {QStringLiteral("fiscalDocumentNumber"), random->bounded(1000, 10000)},
        {QStringLiteral("fiscalDocumentSign"), sign},
        {QStringLiteral("fiscalReceiptNumber"), 1},
        {QStringLiteral("fnNumber"), QStringLiteral("9999999999992001")},
        {QStringLiteral("fnsUrl"), QStringLiteral("www.nalog.gov.ru")},
        {QStringLiteral("registrationNumber"), QStringLiteral("0000000001046555")},
        {QStringLiteral("shiftNumber"), random->bounded(10, 100)},
        {QStringLiteral("total"), document.object().value(QStringLiteral("total")).toDouble()},
    };
    return {{QStringLiteral("fiscalParams"), fiscalParams}, {QStringLiteral("warnings"), QJsonObject()}};
}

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
