/*
 * Carries requests to the register over HTTP or HTTPS and reduces whatever comes back to one kind
 * of answer. setSettings() fixes the address and the TLS material that execTask() then uses for
 * each request. A network failure is turned into an error code with flags telling whether the
 * register may have got the request; a reply that did arrive goes through decode(), which takes
 * the register's own code and text from it. The requests share one abort handle, through which
 * abortRequests() ends those in hand.
 */
#include "devices/makers/kassatka/kassatkakktdriver.h"

#include "devices/kkt/answercodes.h"
#include "devices/shared/asynchttpreply.h"
#include "devices/shared/continuation.h"
#include "devices/shared/tablerow.h"
#include "devices/tables/kassatka-error-texts.h"

#include <QCoreApplication>
#include <QJsonArray>

#include <QFile>
#include <QJsonDocument>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSslConfiguration>
#include <QUrl>
#include <QUuid>

#include <climits>
#include <cmath>

namespace {

// The whole file, or nothing when it cannot be read.
QByteArray fileBytes(const QString& path)
{
    if (path.isEmpty())
        return {};
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// QSslKey has to be told the algorithm in advance and comes out null when the PEM does not fit it,
// so RSA is tried first and then EC. A key that fits neither stays null, with no error raised
// here.
QSslKey privateKeyOf(const QByteArray& pem)
{
    if (pem.isEmpty())
        return {};
    QSslKey key(pem, QSsl::Rsa, QSsl::Pem, QSsl::PrivateKey);
    if (key.isNull()) // keys of the other algorithms the register accepts
        key = QSslKey(pem, QSsl::Ec, QSsl::Pem, QSsl::PrivateKey);
    return key;
}

// The register writes its messages as one text or as an array of texts.
QString messagesText(const QJsonValue& messages)
{
    // Anything that is neither a text nor an array reads as an empty array and gives an empty
    // text, which decode() takes as the sign to look the code up in the table.
    if (messages.isString())
        return messages.toString();
    QStringList texts;
    for (const QJsonValue& text : messages.toArray()) {
        if (text.isString())
            texts.append(text.toString());
    }
    return texts.join(QLatin1Char(' '));
}

// Network failures after which the register may have received the request and
// acted on it (a server error status among them: the request reached the
// register's server); the others (a refused connection, an unknown host, a
// failed handshake, an HTTP refusal of the request) leave it untouched.
bool mayHaveReachedRegister(QNetworkReply::NetworkError error)
{
    // Doubtful cases belong in the first group: a failure wrongly left to the default would make a
    // receipt that may exist look as if it had never been made.
    switch (error) {
    case QNetworkReply::RemoteHostClosedError:
    case QNetworkReply::ContentReSendError:
    case QNetworkReply::TimeoutError:
    case QNetworkReply::OperationCanceledError:
    case QNetworkReply::TemporaryNetworkFailureError:
    case QNetworkReply::UnknownNetworkError:
    case QNetworkReply::ProtocolFailure:
    case QNetworkReply::InternalServerError:
    case QNetworkReply::OperationNotImplementedError:
    case QNetworkReply::ServiceUnavailableError:
    case QNetworkReply::UnknownServerError:
        return true;
    default:
        return false;
    }
}

} // namespace

// A code that is not in the table gives an empty text, so the caller is left with the number
// alone.
QString KassatkaKkt_driver::registerErrorText(int code)
{
    const Kassatka::ErrorText* row = KktPrintingShared::findRow(Kassatka::errorTexts, &Kassatka::ErrorText::code, code);
    return row ? QCoreApplication::translate("Kassatka::KktDevice", row->text) : QString();
}

KassatkaKkt_driver::KassatkaKkt_driver(QObject* parent)
    : QObject(parent), m_abort(std::make_shared<KktPrintingShared::RequestAbort>())
{
}

void KassatkaKkt_driver::setSettings(const QString& address, const QString& certificatePath,
                                     const QString& privateKeyPath, const QString& userId,
                                     const QString& nameDevice, const QString& caCertificate)
{
    QString base = address.trimmed();
    // The scheme alone decides on TLS, in any letter case; every other address is treated as plain
    // HTTP. The certificate fields are not cleared then, but execTask() reads them only when
    // m_https is set.
    if (base.startsWith(QLatin1String("https://"), Qt::CaseInsensitive)) {
        m_https = true;
        m_clientId = userId;
        m_deviceName = nameDevice;
        const QList<QSslCertificate> certificates = QSslCertificate::fromData(fileBytes(certificatePath), QSsl::Pem);
        // A PEM file may hold several certificates; the first one is presented as the client's.
        m_certificate = certificates.isEmpty() ? QSslCertificate() : certificates.first();
        m_privateKey = privateKeyOf(fileBytes(privateKeyPath));
        m_authorities = QSslCertificate::fromData(fileBytes(caCertificate), QSsl::Pem);
    } else {
        m_https = false;
    }
    // The API path is appended directly to the base, so all trailing slashes go, not just one.
    while (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    m_baseAddress = base;
}

// Only an answer with code 0 counts as connected: a network failure, an unreadable reply and an
// error told by the register all give false.
QFuture<bool> KassatkaKkt_driver::checkConnection() const
{
    return vl::then(execTask(QStringLiteral("NoOperation"), QJsonObject{{QStringLiteral("Password"), m_password}}),
        [](const KassatkaAnswer& answer) { return answer.errorCode == 0; });
}

void KassatkaKkt_driver::abortRequests()
{
    // The old handle must be aborted before it is replaced, as it is the one given to the requests
    // in hand. Requests started afterwards get the new handle and are not touched by this abort.
    m_abort->abort();
    m_abort = std::make_shared<KktPrintingShared::RequestAbort>();
}

QString KassatkaKkt_driver::newRequestId()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

QFuture<KassatkaKkt_driver::KassatkaAnswer> KassatkaKkt_driver::execTask(const QString& path,
                                                                         const QJsonObject& body) const
{
    // Tasks for which no request could be built end here, with a future that is already finished
    // and nothing sent.
    if (path.isEmpty())
        return QtFuture::makeReadyFuture(KassatkaAnswer{QString(), Kkt::AnswerCode::NotSupported, QString()});

    QJsonObject sent = body;
    // Inserted into a copy, and replacing any "RequestId" the body brought along, so two calls
    // with the same body still go under different ids.
    sent.insert(QStringLiteral("RequestId"), newRequestId());
    if (m_https) {
        sent.insert(QStringLiteral("ClientId"), m_clientId);
        sent.insert(QStringLiteral("Device"), m_deviceName);
    }
    QNetworkRequest request(QUrl(m_baseAddress + m_apiPath + path));
    if (m_https) {
        QSslConfiguration tls = request.sslConfiguration();
        tls.setLocalCertificate(m_certificate);
        tls.setPrivateKey(m_privateKey);
        // These are added to the authorities the configuration already has; without any, its
        // defaults alone decide.
        if (!m_authorities.isEmpty())
            tls.addCaCertificates(m_authorities);
        request.setSslConfiguration(tls);
    }
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
    const QByteArray payload = QJsonDocument(sent).toJson(QJsonDocument::Compact);
    // The handler captures nothing and so does not depend on the driver still being there when the
    // reply comes.
    return vl::then(
        KktPrintingShared::AsyncHttpReply::post(request, payload, false, m_timeout, m_abort), [](QNetworkReply* reply) {
            KassatkaAnswer answer;
            // HTTP error statuses arrive here too, so the body of such a reply is not decoded. The
            // network error's number goes into the same field as the register's codes and does not
            // show by itself where it came from.
            if (reply->error() != QNetworkReply::NoError) {
                answer.errorCode = int(reply->error());
                // The network layer's own text of this one says nothing.
                answer.error = reply->error() == QNetworkReply::ContentReSendError
                                   ? QCoreApplication::translate("Kassatka::KktDevice", "Касса закрыла соединение, не ответив")
                                   : reply->errorString();
                answer.replyLost = mayHaveReachedRegister(reply->error());
                // Both flags can be true at once: a time-out is of a kind that may have reached
                // the register, while the property can still tell that this request was not sent.
                // A refused connection and an unknown host need no property, as there was no
                // connection at all.
                answer.unsent = reply->property(KktPrintingShared::AsyncHttpReply::UnsentProperty).toBool()
                                || reply->error() == QNetworkReply::ConnectionRefusedError
                                || reply->error() == QNetworkReply::HostNotFoundError;
            } else {
                answer = decode(reply->readAll());
            }
            // The reply is released here, after its body and error have been copied into the
            // answer.
            reply->deleteLater();
            return answer;
        });
}

// An absent "Error" means success, but one that is present must be a whole number: "5" as a text,
// null and 2.5 are all unreadable. The range is checked before the cast, because converting a
// double that does not fit into an int is undefined.
int KassatkaKkt_driver::errorCodeOf(const QJsonValue& error)
{
    if (error.isUndefined())
        return 0;
    const double number = error.toDouble();
    if (!error.isDouble() || number != std::floor(number) || number < INT_MIN || number > INT_MAX)
        return Kkt::AnswerCode::UnreadableReply;
    return int(number);
}

KassatkaKkt_driver::KassatkaAnswer KassatkaKkt_driver::decode(const QByteArray& body)
{
    KassatkaAnswer answer;
    // The raw text is kept even when the reply turns out to be unreadable.
    answer.answer = QString::fromUtf8(body);
    // A reply that cannot be read is a failure, never a success: a sale the
    // register may have registered must not look like one that it did.
    const QJsonValue response = QJsonDocument::fromJson(body).object().value(QStringLiteral("Response"));
    const int code = errorCodeOf(response.toObject().value(QStringLiteral("Error")));
    // The object test cannot be dropped: an empty body or broken JSON has no "Error" either, and
    // errorCodeOf() gives 0 for that, which would pass for success.
    if (!response.isObject() || code == Kkt::AnswerCode::UnreadableReply) {
        answer.errorCode = Kkt::AnswerCode::UnreadableReply;
        answer.error = QCoreApplication::translate("Kassatka::KktDevice", "Ответ кассы не удалось прочитать");
        answer.replyLost = true;
        return answer;
    }
    {
        const QJsonObject object = response.toObject();
        if (code != 0) {
            answer.errorCode = code;
            // The register's own words come first; the table is only asked when it sent none.
            answer.error = messagesText(object.value(QStringLiteral("ErrorMessages")));
            if (answer.error.isEmpty())
                answer.error = registerErrorText(code);
        }
    }
    return answer;
}
