#include "utils/log_remote_syslog_appender.h"

#include <algorithm>
#include <cstring>
#include <netdb.h>
#include <syslog.h>
#include <unistd.h>

#include "utils/log_pattern_layout.h"

namespace Rvk10::Utils::Log {

namespace {

// A datagram longer than this is cut: a relay may drop a datagram past the size every syslog
// receiver takes, and a cut line is still read.
constexpr std::size_t maxDatagram = 2048;

}

RemoteSyslogAppender::RemoteSyslogAppender(const std::string &name, const std::string &syslogName,
                                           const std::string &relayer, int facility, int portNumber, bool cloned)
    : log4cpp::LayoutAppender(name), ExtendedAppender(cloned), m_syslogName(syslogName), m_relayer(relayer),
      m_facility(facility < 0 ? LOG_USER : facility), m_portNumber(portNumber <= 0 ? defaultPort : portNumber)
{
    open();
}

RemoteSyslogAppender::~RemoteSyslogAppender()
{
    RemoteSyslogAppender::close();
}

void RemoteSyslogAppender::open()
{
    if (m_relayer.empty() || m_portNumber > 65535)
        return;
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_DGRAM;
    hints.ai_flags = AI_NUMERICSERV;
    addrinfo *found = nullptr;
    if (::getaddrinfo(m_relayer.c_str(), std::to_string(m_portNumber).c_str(), &hints, &found) != 0 || !found)
        return;
    const int fd = ::socket(found->ai_family, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd >= 0 && found->ai_addrlen <= sizeof m_address) {
        std::memcpy(&m_address, found->ai_addr, found->ai_addrlen);
        m_addressLength = found->ai_addrlen;
        m_socket = fd;
    } else if (fd >= 0) {
        ::close(fd);
    }
    ::freeaddrinfo(found);
}

bool RemoteSyslogAppender::reopen()
{
    close();
    open();
    return isOpen();
}

void RemoteSyslogAppender::close()
{
    writeKept();
    if (m_socket >= 0)
        ::close(m_socket);
    m_socket = -1;
}

log4cpp::Appender *RemoteSyslogAppender::clone(const std::string &suffix)
{
    return new RemoteSyslogAppender(getName() + "#" + suffix, m_syslogName, m_relayer, m_facility, m_portNumber, true);
}

log4cpp::Layout *RemoteSyslogAppender::cloneLayout()
{
    auto *layout = dynamic_cast<PatternLayout *>(&_getLayout());
    return layout ? layout->clone() : new PatternLayout();
}

int RemoteSyslogAppender::toSyslogPriority(log4cpp::Priority::Value priority)
{
    if (priority <= log4cpp::Priority::EMERG)
        return LOG_EMERG;
    if (priority <= log4cpp::Priority::ALERT)
        return LOG_ALERT;
    if (priority <= log4cpp::Priority::CRIT)
        return LOG_CRIT;
    if (priority <= log4cpp::Priority::ERROR)
        return LOG_ERR;
    if (priority <= log4cpp::Priority::WARN)
        return LOG_WARNING;
    if (priority <= log4cpp::Priority::NOTICE)
        return LOG_NOTICE;
    if (priority <= log4cpp::Priority::INFO)
        return LOG_INFO;
    return LOG_DEBUG;
}

void RemoteSyslogAppender::_append(const log4cpp::LoggingEvent &event)
{
    if (m_socket < 0)
        return;
    std::string datagram = "<" + std::to_string(m_facility | toSyslogPriority(event.priority)) + ">" + m_syslogName +
                           ": " + _getLayout().format(event);
    // The line's own end is no part of a syslog message.
    while (!datagram.empty() && (datagram.back() == '\n' || datagram.back() == '\r'))
        datagram.pop_back();
    if (datagram.size() > maxDatagram) {
        // Cut before a character, never inside one.
        std::size_t size = maxDatagram;
        while (size > 0 && (static_cast<unsigned char>(datagram[size]) & 0xC0) == 0x80)
            --size;
        datagram.resize(size);
    }
    m_keptBytes += datagram.size();
    m_kept.push_back(std::move(datagram));
    if (LogBatch::writesNow(m_keptBytes, event.priority))
        writeKept();
    else
        LogBatch::keeps(this);
}

void RemoteSyslogAppender::writeKept()
{
    LogBatch::wrote(this);
    // A system log that does not listen loses the lines; the caller never waits for it.
    std::size_t sent = 0;
    while (m_socket >= 0 && sent < m_kept.size()) {
        constexpr std::size_t most = 64;
        const std::size_t count = std::min(most, m_kept.size() - sent);
        iovec parts[most];
        mmsghdr messages[most];
        for (std::size_t i = 0; i < count; ++i) {
            parts[i] = {m_kept[sent + i].data(), m_kept[sent + i].size()};
            messages[i] = {};
            messages[i].msg_hdr.msg_name = &m_address;
            messages[i].msg_hdr.msg_namelen = m_addressLength;
            messages[i].msg_hdr.msg_iov = &parts[i];
            messages[i].msg_hdr.msg_iovlen = 1;
        }
        const int done = ::sendmmsg(m_socket, messages, static_cast<unsigned>(count), MSG_DONTWAIT | MSG_NOSIGNAL);
        if (done <= 0)
            break;
        sent += static_cast<std::size_t>(done);
    }
    m_kept.clear();
    m_keptBytes = 0;
}

}
