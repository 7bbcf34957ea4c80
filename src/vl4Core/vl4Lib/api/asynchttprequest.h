#pragma once

#include <QByteArray>
#include <QDeadlineTimer>
#include <QFuture>
#include <QNetworkRequest>

class QHttpMultiPart;
class QNetworkReply;

// Sends one HTTP request of the cloud API client through the process-wide
// network manager, on the main thread, bounded by a time-out. The future ends
// with the finished reply whatever its network error (the caller reads and
// releases it with deleteLater()), or, when the time-out fires first, with
// NetworkException(QNetworkReply::TimeoutError, 1, {}); the aborted reply is
// then released here. May be called from any thread; nothing is sent before
// the main thread's event loop runs again.
//
// A redirect is followed only within the request's own origin (scheme, host
// and port), where its headers (the bearer token) belong; one to any other
// origin ends the request with NetworkException(ForeignRedirect) before
// anything is sent there.
//
// Server certificates are verified unless the request carries
// IgnoreSslErrorsAttribute set to true (the user's explicit choice).
class AsyncHttpRequest
{
public:
    static constexpr QNetworkRequest::Attribute IgnoreSslErrorsAttribute =
        QNetworkRequest::Attribute(QNetworkRequest::User + 1);
    static constexpr int GetTimeoutMs = 30000;

    static QFuture<QNetworkReply*> get(QNetworkRequest request, int timeoutMs = GetTimeoutMs);
    static QFuture<QNetworkReply*> post(QNetworkRequest request, QByteArray body, int timeoutMs);
    // The multipart stays the caller's; it must live until the future has ended.
    static QFuture<QNetworkReply*> upload(QNetworkRequest request, QHttpMultiPart* multiPart, int timeoutMs);
    static QFuture<QNetworkReply*> deleteResource(QNetworkRequest request, int timeoutMs);
    // Sent as the custom verb "PATCH".
    static QFuture<QNetworkReply*> patch(QNetworkRequest request, QByteArray body, int timeoutMs);

    // Every request, those waiting now and those sent later, ends by
    // `deadline` at the latest, as a timed-out one does (the quit's bound on
    // the cloud); QDeadlineTimer::Forever lifts it.
    static void endAllBy(QDeadlineTimer deadline);
};
