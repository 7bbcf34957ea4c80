#pragma once

#include <chrono>
#include <log4cpp/LayoutAppender.hh>
#include <netinet/in.h>
#include <string>
#include <sys/socket.h>
#include <vector>

#include "utils/extended_appender.h"
#include "utils/log_batch.h"
#include "utils/log_line.h"

namespace Rvk10::Utils::Log {

// Sends the events to a system log over UDP, at the host and port the configuration gives
// (syslogHost, portNumber; 514 when no port is given): a datagram is "<priority>" followed by
// the syslog name, ": " and the event formatted by the layout, without its line end. The host is
// resolved when the appender opens; a host that does not resolve leaves the appender mute
// (it never sends anywhere else). Lines go out as few messages: each holds as many of them as
// fit, one per line, with the gravest priority among them. A message goes when it is full,
// with a line of ERROR or above, at the end of a call once its first line is a second old, on
// the logger's next pass (every five seconds) and when the appender closes or the process
// ends: the system log is a copy of the log files, which have every line at once, and a
// datagram per call would cost a call that logs as much as its register exchange. Copies are
// marked as copies.
class RemoteSyslogAppender : public log4cpp::LayoutAppender,
                             public ExtendedAppender,
                             public KeepsLines,
                             public LineAppender {
public:
    static constexpr int defaultPort = 514;

    RemoteSyslogAppender(const std::string &name, const std::string &syslogName, const std::string &relayer,
                         int facility, int portNumber, bool cloned);
    ~RemoteSyslogAppender() override;

    bool reopen() override;
    void close() override;
    log4cpp::Appender *clone(const std::string &suffix) override;
    log4cpp::Layout *cloneLayout() override;
    log4cpp::Appender *appender() override { return this; }
    void writeKept() override;
    void batchEnded() override;
    void appendLine(const LogLine &line) override;

    const std::string &syslogName() const { return m_syslogName; }
    const std::string &relayer() const { return m_relayer; }
    int facility() const { return m_facility; }
    int portNumber() const { return m_portNumber; }
    // Whether the host resolved and the socket is open.
    bool isOpen() const { return m_socket >= 0; }

    // The syslog priority of a log4cpp priority (ERROR: 3, WARN: 4, INFO: 6, DEBUG: 7).
    static int toSyslogPriority(log4cpp::Priority::Value priority);

protected:
    void _append(const log4cpp::LoggingEvent &event) override;

private:
    void open();
    // Closes the message being filled: its "<priority>" and name go before its lines.
    void closeMessage();

    std::string m_syslogName;
    std::string m_relayer;
    int m_facility;
    int m_portNumber;
    int m_socket = -1;
    sockaddr_storage m_address{};
    socklen_t m_addressLength = 0;
    // The messages made of the kept lines, and the lines of the one being filled (one after
    // another, the gravest priority among them).
    std::vector<std::string> m_messages;
    std::string m_body;
    int m_severity;
    std::size_t m_keptBytes = 0;
    std::chrono::steady_clock::time_point m_firstKept;
};

}
