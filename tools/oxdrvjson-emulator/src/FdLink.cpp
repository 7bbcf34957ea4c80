#include "FdLink.h"

#include <cerrno>
#include <unistd.h>

namespace emu {

FdLink::FdLink(int fd, bool terminal, std::string description)
    : m_fd(fd), m_terminal(terminal), m_description(std::move(description))
{
}

FdLink::~FdLink()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

ssize_t FdLink::readSome(uint8_t* buffer, size_t size)
{
    ssize_t n = ::read(m_fd, buffer, size);
    if (n > 0)
        return n;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR))
        return 0;
    if (m_terminal && n < 0 && errno == EIO)
        return 0;
    return -1;
}

ssize_t FdLink::writeSome(const uint8_t* data, size_t size)
{
    ssize_t n = ::write(m_fd, data, size);
    if (n >= 0)
        return n;
    if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)
        return 0;
    if (m_terminal && errno == EIO)
        return static_cast<ssize_t>(size); // nobody listens on the other side: the bytes are lost
    return -1;
}

} // namespace emu
