#include "devices/makers/rrelectro/rrelectrodriver.h"

#include "devices/kkt/answercodes.h"
#include "devices/makers/rrelectro/rrelectrolibrary.h"
#include "devices/shared/callthreads.h"
#include "devices/shared/whenfinished.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutex>
#include <QMutexLocker>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <new>
#include <string>
#include <vector>

namespace {

// The library connects every task to the URI of its last successful
// "configure", one for the whole process: a register's task must not run
// while another register's URI is the library's. Held for a task and, when
// the URI is another register's, the "configure" that switches it first.
QMutex g_libraryLock;
// The URI of the library's last successful "configure" (under the lock).
QString g_libraryUri;

// The library's calls wait for the register (up to the answer time-out), one
// at a time: they run on a thread of their own, so that a register that
// takes its time never holds a thread of the program's pool, where the
// store's reads and the other registers' work run; idle, it ends after half
// a minute. A task for which the thread cannot be made (the process at its
// thread limit) is answered at once as a failed request. Never destroyed: a
// call may still run when the program ends.
KktPrintingShared::CallThreads& libraryThread()
{
    static auto* const thread = new KktPrintingShared::CallThreads(1, std::chrono::seconds(30));
    return *thread;
}

QByteArray configureTask(const QString& uri)
{
    const QJsonObject task{{QStringLiteral("type"), QStringLiteral("configure")}, {QStringLiteral("uri"), uri}};
    return QJsonDocument(task).toJson(QJsonDocument::Indented);
}

// The answer up to its first NUL byte, without a leading UTF-8 byte-order mark.
QByteArray textOfAnswer(const char* data)
{
    QByteArray bytes(data, qsizetype(std::strlen(data)));
    if (bytes.startsWith("\xEF\xBB\xBF"))
        bytes.remove(0, 3);
    return bytes;
}

} // namespace

RRElectroDriver::RRElectroDriver(QObject* parent) : QObject(parent)
{
    qRegisterMetaType<RRElectroAnswer>();
}

void RRElectroDriver::setComFile(const QString& value)
{
    if (!value.isEmpty())
        m_comFile = value;
}

void RRElectroDriver::setBaudRate(const QString& value)
{
    if (!value.isEmpty())
        m_baudRate = value;
}

void RRElectroDriver::setIpAddress(const QString& value)
{
    if (!value.isEmpty())
        m_ipAddress = value;
}

void RRElectroDriver::setIpPort(int value)
{
    if (value != 0)
        m_ipPort = value;
}

QString RRElectroDriver::uri() const
{
    if (!m_comFile.isEmpty())
        return QStringLiteral("serial://%1?timeout=%2&protocol=%3&baudrate=%4")
            .arg(m_comFile, QString::number(m_timeout), m_protocol, m_baudRate);
    if (!m_ipAddress.isEmpty())
        return QStringLiteral("tcp://%1:%2?timeout=%3&plain_transfer=auto")
            .arg(m_ipAddress, QString::number(m_ipPort), QString::number(m_tcpTimeout));
    return {};
}

void RRElectroDriver::connect()
{
    bool expected = false;
    if (!m_connecting.compare_exchange_strong(expected, true))
        return;
    // The answer is taken on this object's thread, and only while it lives.
    KktPrintingShared::whenFinished(
        execTask(QString::fromUtf8(configureTask(uri()))), this,
        [this](const KktPrintingShared::Settled<RRElectroAnswer>& answer) {
            const QJsonObject object =
                answer.value ? QJsonDocument::fromJson(answer.value->answer.toUtf8()).object() : QJsonObject();
            const bool configured = object.value(QStringLiteral("status")).toString() == QLatin1String("completed");
            // The one failure of the link that the register's user can mend.
            if (answer.value && answer.value->errorCode == Kkt::AnswerCode::NoLibrary)
                emit error(answer.value->error);
            m_connected.store(configured);
            emit kktConnectedChanged(configured);
            m_connecting.store(false);
        });
}

RRElectroDriver::RRElectroAnswer RRElectroDriver::answerOf(const QByteArray& utf8)
{
    RRElectroAnswer result;
    // Any JSON value is an answer (an X report answers null); anything else,
    // and no answer at all, is a failure with a text, never a success.
    QJsonParseError parseError{};
    const QJsonDocument wrapped = QJsonDocument::fromJson("[" + utf8 + "]", &parseError);
    if (utf8.trimmed().isEmpty() || wrapped.isNull() || wrapped.array().size() != 1) {
        result.errorCode = Kkt::AnswerCode::NoAnswer;
        result.error = utf8.trimmed().isEmpty()
            ? tr("Драйвер ККТ не вернул ответ")
            : tr("Ответ драйвера ККТ не является JSON: %1 (%2)").arg(parseError.errorString(), QString::fromUtf8(utf8.left(200)));
        return result;
    }
    const QJsonObject object = wrapped.array().first().toObject();
    if (object.value(QStringLiteral("status")).toString() != QLatin1String("failed")) {
        result.answer = QString::fromUtf8(utf8);
        return result;
    }
    result.errorCode = object.value(QStringLiteral("code")).toInt();
    result.error = object.value(QStringLiteral("message")).toString();
    if (result.errorCode == 0) // a failure is never reported as success
        result.errorCode = Kkt::AnswerCode::NoAnswer;
    return result;
}

RRElectroDriver::RRElectroAnswer RRElectroDriver::runInLibrary(const QByteArray& task)
{
    const RRElectroLibrary& library = RRElectroLibrary::instance();
    if (!library.isLoaded())
        return {{}, Kkt::AnswerCode::NoLibrary, library.failureText()};
    const int size = library.request(task.constData());
    if (size < 1)
        return answerOf({});
    std::vector<char> buffer;
    try {
        buffer.assign(size_t(size), '\0');
    } catch (const std::bad_alloc&) {
        return answerOf({});
    }
    if (library.response(buffer.data()) == 0)
        return answerOf({});
    buffer.back() = '\0';
    return answerOf(textOfAnswer(buffer.data()));
}

QFuture<RRElectroDriver::RRElectroAnswer> RRElectroDriver::execTask(const QString& taskJson)
{
    const QByteArray task = taskJson.toUtf8();
    const QJsonObject parsed = QJsonDocument::fromJson(task).object();
    const bool configure = parsed.value(QStringLiteral("type")).toString() == QLatin1String("configure");
    const QString uri = configure ? parsed.value(QStringLiteral("uri")).toString() : this->uri();
    return libraryThread().run([task, configure, uri]() -> RRElectroAnswer {
        QMutexLocker locker(&g_libraryLock);
        // Another register of the process configured the library last: this
        // register's URI comes back first, so that the task reaches it.
        if (!configure && !uri.isEmpty() && uri != g_libraryUri) {
            const RRElectroAnswer switched = runInLibrary(configureTask(uri));
            if (switched.errorCode != 0)
                return switched;
            g_libraryUri = uri;
        }
        RRElectroAnswer answer = runInLibrary(task);
        if (configure)
            g_libraryUri = answer.errorCode == 0 ? uri : QString();
        return answer;
    });
}

QFuture<RRElectroDriver::RRElectroAnswer> RRElectroDriver::settleOpenDocument(int password, bool cancel)
{
    const std::string uri = this->uri().toStdString();
    return libraryThread().run([uri, password, cancel]() -> RRElectroAnswer {
        // No address set: the library's own default is never dialled.
        if (uri.empty())
            return {{}, Kkt::AnswerCode::NoAnswer, QStringLiteral("fr connection failed")};
        const RRElectroLibrary& library = RRElectroLibrary::instance();
        if (!library.isLoaded())
            return {{}, Kkt::AnswerCode::NoLibrary, library.failureText()};
        QMutexLocker locker(&g_libraryLock);
        Vl4RRElectroSettlement outcome{};
        library.settle_open_document(uri.c_str(), std::uint32_t(password), cancel ? 1 : 0, &outcome);
        switch (outcome.step) {
        case Vl4RRElectroSettlement::Connect:
            return {{}, outcome.code, QStringLiteral("fr connection failed")};
        case Vl4RRElectroSettlement::Status:
            return {{}, outcome.code, QStringLiteral("GetECRStatus is failed")};
        default:
            break;
        }
        RRElectroAnswer answer;
        if (outcome.step == Vl4RRElectroSettlement::Cancel) {
            answer.errorCode = outcome.code;
            answer.error = QStringLiteral("CancelCheck is failed");
        }
        // The register refused the cancellation: the document is open. A
        // cancellation the link broke off may have been made.
        if (answer.errorCode >= 0)
            answer.answer = QString::fromUtf8(
                QJsonDocument(QJsonObject{{QStringLiteral("openDocument"), outcome.open != 0},
                                          {QStringLiteral("cancelled"), outcome.cancelled != 0}})
                    .toJson(QJsonDocument::Compact));
        return answer;
    });
}
