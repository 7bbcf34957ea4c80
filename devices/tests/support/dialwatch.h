#pragma once

#include <arpa/inet.h>
#include <cerrno>
#include <dlfcn.h>
#include <mutex>
#include <netinet/in.h>
#include <sys/socket.h>

#include <QString>
#include <QStringList>

// Every TCP or UDP connection this program's code (the driver libraries
// included) starts: its address and port, in the order started. A connection
// to anything but the loopback addresses is refused here with ENETUNREACH,
// before any packet could leave. This header defines the program's connect:
// one source of a test program includes it.
class DialWatch
{
public:
    // "address:port" of every connection started since the last clear.
    static QStringList dialled()
    {
        const std::lock_guard lock(mutex());
        return list();
    }
    static void clear()
    {
        const std::lock_guard lock(mutex());
        list().clear();
    }
    // The dialled addresses that are not loopback.
    static QStringList outside()
    {
        QStringList found;
        for (const QString& one : dialled()) {
            if (!one.startsWith(QLatin1String("127.")) && !one.startsWith(QLatin1String("[::1]")))
                found << one;
        }
        return found;
    }

    // Records the destination; true when it is a loopback address.
    static bool record(const sockaddr* address)
    {
        char text[INET6_ADDRSTRLEN] = {};
        QString entry;
        bool loopback = false;
        if (address->sa_family == AF_INET) {
            const auto* in = reinterpret_cast<const sockaddr_in*>(address);
            inet_ntop(AF_INET, &in->sin_addr, text, sizeof text);
            entry = QStringLiteral("%1:%2").arg(QLatin1String(text)).arg(ntohs(in->sin_port));
            loopback = (ntohl(in->sin_addr.s_addr) >> 24) == 127;
        } else if (address->sa_family == AF_INET6) {
            const auto* in6 = reinterpret_cast<const sockaddr_in6*>(address);
            inet_ntop(AF_INET6, &in6->sin6_addr, text, sizeof text);
            entry = QStringLiteral("[%1]:%2").arg(QLatin1String(text)).arg(ntohs(in6->sin6_port));
            loopback = IN6_IS_ADDR_LOOPBACK(&in6->sin6_addr);
        } else {
            return true; // a local socket
        }
        const std::lock_guard lock(mutex());
        list().append(entry);
        return loopback;
    }

private:
    static std::mutex& mutex()
    {
        static std::mutex lock;
        return lock;
    }
    static QStringList& list()
    {
        static QStringList dials;
        return dials;
    }
};

extern "C" int connect(int socket, const sockaddr* address, socklen_t length)
{
    using Connect = int (*)(int, const sockaddr*, socklen_t);
    static const Connect next = reinterpret_cast<Connect>(dlsym(RTLD_NEXT, "connect"));
    if (address && !DialWatch::record(address)) {
        errno = ENETUNREACH;
        return -1;
    }
    return next(socket, address, length);
}
