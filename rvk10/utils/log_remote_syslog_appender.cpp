#include "utils/log_remote_syslog_appender.h"

#include <algorithm>
#include <cstring>
#include <netdb.h>
#include <syslog.h>
#include <unistd.h>

#include "utils/log_pattern_layout.h"

namespace Rvk10::Utils::Log {

namespace {

// A line longer than this is cut, and the lines of a batch share a message up to the other
// size: a relay may drop a datagram past the size syslog receivers take (8 KiB is the common
// limit), and a cut line is still read.
constexpr std::size_t maxLine = 2048;
constexpr std::size_t maxBatch = 8000;
// How long a call's end leaves kept lines unsent.
constexpr std::chrono::seconds maxDelay(1);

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
    std::string line = _getLayout().format(event);
    // The line's own end is no part of a syslog message.
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
        line.pop_back();
    if (line.size() > maxLine) {
        // Cut before a character, never inside one.
        std::size_t size = maxLine;
        while (size > 0 && (static_cast<unsigned char>(line[size]) & 0xC0) == 0x80)
            --size;
        line.resize(size);
    }
    const auto now = std::chrono::steady_clock::now();
    if (m_kept.empty())
        m_firstKept = now;
    m_keptBytes += line.size();
    m_kept.push_back({toSyslogPriority(event.priority), std::move(line)});
    if (event.priority <= log4cpp::Priority::ERROR || m_keptBytes >= maxBatch || now - m_firstKept >= maxDelay)
        writeKept();
    else
        LogBatch::keeps(this);
}

void RemoteSyslogAppender::batchEnded()
{
    if (std::chrono::steady_clock::now() - m_firstKept >= maxDelay)
        writeKept();
    else if (!m_kept.empty())
        LogBatch::keeps(this);
}

std::vector<std::string> RemoteSyslogAppender::datagramsOf(const std::vector<KeptLine> &lines) const
{
    std::vector<std::string> datagrams;
    std::string body;
    int severity = LOG_DEBUG;
    const auto close = [&] {
        if (!body.empty())
            datagrams.push_back("<" + std::to_string(m_facility | severity) + ">" + m_syslogName + ": " + body);
        body.clear();
        severity = LOG_DEBUG;
    };
    for (const KeptLine &line : lines) {
        if (!body.empty() && body.size() + 1 + line.text.size() > maxBatch)
            close();
        if (!body.empty())
            body.push_back('\n');
        body += line.text;
        severity = std::min(severity, line.severity);
    }
    close();
    return datagrams;
}

void RemoteSyslogAppender::writeKept()
{
    LogBatch::wrote(this);
    // The lines of a batch go out as few messages, each with the gravest priority of its
    // lines, one line after another; a single line is a message of its own.
    const std::vector<std::string> datagrams = datagramsOf(m_kept);
    m_kept.clear();
    m_keptBytes = 0;
    // A system log that does not listen loses the lines; the caller never waits for it.
    std::size_t sent = 0;
    while (m_socket >= 0 && sent < datagrams.size()) {
        constexpr std::size_t most = 16;
        const std::size_t count = std::min(most, datagrams.size() - sent);
        iovec parts[most];
        mmsghdr messages[most];
        for (std::size_t i = 0; i < count; ++i) {
            parts[i] = {const_cast<char *>(datagrams[sent + i].data()), datagrams[sent + i].size()};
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
}

}
