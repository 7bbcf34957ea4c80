// The application's end waits for a device's HTTP request in hand while the
// application still works: the request finishes, with its answer, before the
// program's globals go. A program of its own, since it ends its own
// application object. Exits 0 when the request was answered in time.

#include "devices/shared/asynchttpreply.h"

#include <QCoreApplication>
#include <QFuture>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrl>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>

namespace {

std::mutex g_lock;
std::condition_variable g_changed;
bool g_ending = false;

// Runs as the application object ends, before the requests are ended.
void markEnding()
{
    const std::lock_guard lock(g_lock);
    g_ending = true;
    g_changed.notify_all();
}

// One HTTP exchange on a thread of its own: the answer is held back until the
// application has begun to end.
void answerWhenEnding(int listener)
{
    // A request that never comes ends the exchange after a minute.
    pollfd waiting{listener, POLLIN, 0};
    if (::poll(&waiting, 1, 60000) != 1)
        return;
    const int client = ::accept(listener, nullptr, nullptr);
    if (client < 0)
        return;
    std::string request;
    char buffer[4096];
    while (request.find("\r\n\r\n") == std::string::npos) {
        const ssize_t got = ::read(client, buffer, sizeof buffer);
        if (got <= 0)
            break;
        request.append(buffer, std::size_t(got));
    }
    {
        std::unique_lock lock(g_lock);
        g_changed.wait_for(lock, std::chrono::seconds(60), [] { return g_ending; });
    }
    const std::string answer = "HTTP/1.1 200 OK\r\nContent-Length: 2\r\nConnection: close\r\n\r\nok";
    (void)::write(client, answer.data(), answer.size());
    ::close(client);
}

} // namespace

int main(int argc, char** argv)
{
    const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (listener < 0 || ::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0
        || ::listen(listener, 1) != 0 || ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        std::fprintf(stderr, "no loopback listener\n");
        return 2;
    }
    std::thread server(answerWhenEnding, listener);

    QFuture<QNetworkReply*> posted;
    {
        QCoreApplication app(argc, argv);
        const QUrl url(QStringLiteral("http://127.0.0.1:%1/").arg(ntohs(address.sin_port)));
        posted = KktPrintingShared::AsyncHttpReply::post(QNetworkRequest(url), "{}", false, 30000);
        // Added after the post, it runs before the requests are ended.
        qAddPostRoutine(markEnding);
    }
    server.join();
    ::close(listener);
    if (!posted.isFinished()) {
        std::fprintf(stderr, "the application ended with the request still running\n");
        std::_Exit(1);
    }
    try {
        posted.waitForFinished();
    } catch (...) {
        std::fprintf(stderr, "the request failed\n");
        return 1;
    }
    std::printf("the request was answered before the application ended\n");
    return 0;
}
