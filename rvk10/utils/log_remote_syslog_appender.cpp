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
constexpr auto maxDelay = LogBatch::maxDelay;

}

RemoteSyslogAppender::RemoteSyslogAppender(const std::string &name, const std::string &syslogName,
                                           const std::string &relayer, int facility, int portNumber, bool cloned)
    : log4cpp::LayoutAppender(name), ExtendedAppender(cloned), m_syslogName(syslogName), m_relayer(relayer),
      m_facility(facility < 0 ? LOG_USER : facility), m_portNumber(portNumber <= 0 ? defaultPort : portNumber),
      m_severity(LOG_DEBUG)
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
    appendLine(LogLine(event));
}

void RemoteSyslogAppender::appendLine(const LogLine &line)
{
    if (m_socket < 0)
        return;
    const bool keptNone = m_body.empty() && m_messages.empty();
    // The line goes straight into the message being filled, after a line end when it follows
    // another line.
    const std::size_t start = m_body.size();
    if (start > 0)
        m_body.push_back('\n');
    const std::size_t from = m_body.size();
    appendFormatted(_getLayout(), line, m_body);
    // The line's own end is no part of a syslog message.
    while (m_body.size() > from && (m_body.back() == '\n' || m_body.back() == '\r'))
        m_body.pop_back();
    if (m_body.size() - from > maxLine) {
        // Cut before a character, never inside one.
        std::size_t size = maxLine;
        while (size > 0 && (static_cast<unsigned char>(m_body[from + size]) & 0xC0) == 0x80)
            --size;
        m_body.resize(from + size);
    }
    const std::size_t lineSize = m_body.size() - from;
    if (start > 0 && m_body.size() > maxBatch) {
        // The message being filled has no room for the line: it is closed without it, and the
        // line begins the next one.
        std::string line = m_body.substr(from);
        m_body.resize(start);
        closeMessage();
        m_body = std::move(line);
    }
    // Inside a call the age of the kept lines is looked at as the call ends (batchEnded).
    const bool inCall = LogBatch::active();
    const auto now = keptNone || !inCall ? std::chrono::steady_clock::now() : m_firstKept;
    if (keptNone)
        m_firstKept = now;
    m_keptBytes += lineSize;
    m_severity = std::min(m_severity, toSyslogPriority(line.priority));
    if (line.priority <= log4cpp::Priority::ERROR || m_keptBytes >= maxBatch || now - m_firstKept >= maxDelay ||
        !LogBatch::keeps(this))
        writeKept();
}

void RemoteSyslogAppender::batchEnded()
{
    if (std::chrono::steady_clock::now() - m_firstKept >= maxDelay)
        writeKept();
    else if ((!m_body.empty() || !m_messages.empty()) && !LogBatch::keeps(this))
        writeKept();
}

void RemoteSyslogAppender::closeMessage()
{
    if (!m_body.empty())
        m_messages.push_back("<" + std::to_string(m_facility | m_severity) + ">" + m_syslogName + ": " + m_body);
    m_body.clear();
    m_severity = LOG_DEBUG;
}

void RemoteSyslogAppender::writeKept()
{
    LogBatch::wrote(this);
    // The lines of a batch go out as few messages, each with the gravest priority of its
    // lines, one line after another; a single line is a message of its own.
    closeMessage();
    std::vector<std::string> datagrams;
    datagrams.swap(m_messages);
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
