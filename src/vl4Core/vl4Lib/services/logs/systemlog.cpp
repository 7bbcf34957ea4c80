/*
 * Maps numeric log levels to syslog priorities and hands each record either to a replaceable sink
 * or to syslog(3). A sink, when set, is served first and bypasses both the opening of the log and
 * the mask. Without one, the first write opens the log once and the mask then decides. The sink
 * pointer is atomic and the opening is guarded by a once-flag, so threads may write concurrently.
 */
#include "services/logs/systemlog.h"

#include <QCoreApplication>
#include <QStringList>

#include <syslog.h>

#include <atomic>
#include <mutex>

namespace {

std::atomic<SystemLog::Sink> sink{nullptr};
std::once_flag opened;

void openSystemLog()
{
    // openlog keeps the pointer: the identity lives as long as the process.
    static const QByteArray ident = SystemLog::identity();
    openlog(ident.constData(), LOG_PID, LOG_USER);
}

} // namespace

int SystemLog::priorityOf(int level)
{
    switch (level) {
    case 0: return LOG_DEBUG;
    case 1: return LOG_INFO;
    case 2:
    case 3: return LOG_ERR;
    case 4: return LOG_CRIT;
    default: return -1;
    }
}

bool SystemLog::takes(int level)
{
    const int priority = priorityOf(level);
    // LOG_MASK shifts by the priority, so a level without one must leave before it.
    if (priority < 0)
        return false;
    // setlogmask(0) reads the mask without changing it.
    return sink.load() || (setlogmask(0) & LOG_MASK(priority)) != 0;
}

QByteArray SystemLog::identity()
{
    QStringList parts;
    QString name = QStringLiteral("vl4App");
    if (QCoreApplication::instance()) {
        const QStringList domain = QCoreApplication::organizationDomain().split(QLatin1Char('.'), Qt::SkipEmptyParts);
        // The domain "shop.example.com" with the name "My App" gives "com.example.shop.myapp";
        // without an application object the result is "vl4app".
        for (auto it = domain.crbegin(); it != domain.crend(); ++it)
            parts << *it;
        if (!QCoreApplication::applicationName().isEmpty())
            name = QCoreApplication::applicationName();
    }
    name = name.toLower();
    name.remove(QLatin1Char(' '));
    parts << name;
    return parts.join(QLatin1Char('.')).toUtf8();
}

void SystemLog::setSink(Sink replacement)
{
    sink.store(replacement);
}

void SystemLog::write(int level, const QString& text)
{
    const int priority = priorityOf(level);
    if (priority < 0)
        return;
    // Loaded once into a local, so a concurrent setSink(nullptr) cannot null the pointer between
    // test and call.
    if (Sink replacement = sink.load()) {
        replacement(priority, text.toUtf8());
        return;
    }
    std::call_once(opened, openSystemLog);
    // setlogmask(0) reads the mask without changing it.
    if ((setlogmask(0) & LOG_MASK(priority)) == 0)
        return;
    // Passing the text through "%s" keeps percent signs in it from being read as format
    // directives.
    syslog(priority, "%s", text.toUtf8().constData());
}
