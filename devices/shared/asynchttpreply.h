#pragma once

#include <QByteArray>
#include <QFuture>
#include <QList>
#include <QNetworkRequest>

#include <memory>
#include <mutex>

class QEventLoop;
class QNetworkReply;

namespace KktPrintingShared {

// Ends the posts that carry it, from any thread: each one in hand stops
// waiting at once, and one posted later is not sent; such a post fails with
// a NetworkException of a cancelled request.
class RequestAbort
{
public:
    void abort();
    bool isAborted() const;
    // The wait of a post in hand; false (nothing attached) once aborted.
    bool attach(QEventLoop* wait);
    void detach(QEventLoop* wait);

private:
    mutable std::mutex m_lock;
    bool m_aborted = false;
    QList<QEventLoop*> m_waits;
};

// One HTTP POST of a device driver, performed on a request thread of the
// library's own with that thread's own network manager. The future holds the
// finished reply (HTTP and network errors are in the reply) or, when the
// time-out passes first, a NetworkException with the time-out error. A post
// for which no thread can be made (the process at its thread limit) is never
// sent: its future fails at once with a NetworkException of a cancelled
// request. A reply that states or brings more than MaxReplySize bytes fails
// as soon as that shows, with a NetworkException of a protocol failure. TLS
// certificate errors are ignored only when the caller asks for it explicitly.
// A post is sent at most once: a connection that closes before its reply
// fails it (QNetworkReply::ContentReSendError where the network layer would
// have sent it again), the device may have acted on it. A post that failed
// tells whether the network layer took its whole body (UnsentProperty on a
// reply with an error, NetworkException::unsent() with the time-out or an
// abort): one it never took whole, and never will once failed, no device got
// whole. Each post goes on a
// connection of its own, closed with its reply, so that nothing a device sends
// after a reply (the same reply again, the rest of a broken one) can be taken
// for the reply to a later post.
class AsyncHttpReply
{
public:
    // Far above any register's reply (a receipt with its printed lines takes
    // a few kilobytes).
    static constexpr qint64 MaxReplySize = 1024 * 1024;
    // The property of a reply with an error that is true when the network
    // layer never took the request's whole body.
    static constexpr const char* UnsentProperty = "vl_requestUnsent";

    static QFuture<QNetworkReply*> post(QNetworkRequest request, QByteArray body, bool ignoreSslErrors,
                                        int timeoutMs, std::shared_ptr<RequestAbort> abort = {});
};

} // namespace KktPrintingShared
