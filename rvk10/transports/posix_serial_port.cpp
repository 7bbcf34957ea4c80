#include "transports/posix_serial_port.h"

#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include "utils/encodings.h"
#include "utils/exception.h"
#include "utils/logger.h"
#include "utils/string_utils.h"
#include "utils/time_utils.h"

namespace Rvk10::Ports {

std::wstring convertFileName(const std::wstring &name)
{
    if (!name.empty() && name.find_first_not_of(L"0123456789") == std::wstring::npos)
        return Utils::StringUtils::format(L"/dev/ttyS%d", std::stoi(name));
    return name;
}

PosixSerialPort::~PosixSerialPort()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

void PosixSerialPort::checkErrno(int code)
{
    if (code == 0)
        return;
    Logger::instance()->error(SerialPort::TAG, L"Системная ошибка %d", code);
    throw Utils::Exception(code == EBUSY ? LIBRVK_ERROR_PORT_BUSY : LIBRVK_ERROR_PORT_NOT_AVAILABLE, std::wstring());
}

unsigned PosixSerialPort::speedOf(int baudRate)
{
    switch (baudRate) {
    case 1200: return B1200;
    case 2400: return B2400;
    case 4800: return B4800;
    case 9600: return B9600;
    case 19200: return B19200;
    case 38400: return B38400;
    case 57600: return B57600;
    case 230400: return B230400;
    default: return B115200;
    }
}

void PosixSerialPort::open()
{
    if (isOpened())
        close();
    m_rxBuffer.clear();
    m_hasBuffered = false;
    Logger::instance()->debug(SerialPort::TAG, L"Open [PosixSerialPort]");
    const std::string path = Utils::Encodings::to_char(convertFileName(fileName()), Utils::Encodings::UTF8);
    m_fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (m_fd < 0)
        checkErrno(errno);
    ::fcntl(m_fd, F_SETFL, 0);
    termios line{};
    if (::tcgetattr(m_fd, &line) != 0) {
        const int code = errno;
        close();
        checkErrno(code);
    }
    const speed_t speed = speedOf(baudRate());
    ::cfsetispeed(&line, speed);
    ::cfsetospeed(&line, speed);
    line.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB | PARODD | CSTOPB | CRTSCTS);
    line.c_cflag |= (bits() == 7 ? CS7 : CS8) | CREAD | CLOCAL;
    line.c_iflag &= ~static_cast<tcflag_t>(INPCK | ISTRIP | IXON | IXOFF | IXANY | ICRNL | INLCR | IGNCR);
    if (parity() == LIBRVK_PORT_PARITY_EVEN) {
        line.c_cflag |= PARENB;
        line.c_iflag |= INPCK;
    } else if (parity() == LIBRVK_PORT_PARITY_ODD) {
        line.c_cflag |= PARENB | PARODD;
        line.c_iflag |= INPCK;
    }
    if (stopBits() != 0)
        line.c_cflag |= CSTOPB;
    line.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ECHOE | ISIG);
    line.c_oflag &= ~static_cast<tcflag_t>(OPOST);
    if (::tcsetattr(m_fd, TCSANOW, &line) != 0) {
        const int code = errno;
        close();
        checkErrno(code);
    }
    ::ioctl(m_fd, TIOCEXCL);
    applyWaitTimeouts();
}

void PosixSerialPort::close()
{
    Logger::instance()->debug(SerialPort::TAG, L"Close [PosixSerialPort]");
    const int fd = m_fd.exchange(-1);
    if (fd >= 0) {
        // Exclusive use ends with our descriptor, so that the line can be opened again.
        ::ioctl(fd, TIOCNXCL);
        ::close(fd);
    }
}

void PosixSerialPort::applyWaitTimeouts()
{
    if (m_fd < 0)
        return;
    termios line{};
    if (::tcgetattr(m_fd, &line) == 0) {
        const int tenths = interval() > 0 ? (interval() + 99) / 100 : 0;
        line.c_cc[VMIN] = 0;
        line.c_cc[VTIME] = static_cast<cc_t>(std::min(tenths, 255));
        ::tcsetattr(m_fd, TCSANOW, &line);
    }
    const int flags = ::fcntl(m_fd, F_GETFL);
    ::fcntl(m_fd, F_SETFL, timeout() == 0 ? flags | O_NONBLOCK : flags & ~O_NONBLOCK);
}

int PosixSerialPort::write(const unsigned char *data, std::size_t size)
{
    std::size_t written = 0;
    while (written < size) {
        const ssize_t n = m_fd < 0 ? -1 : ::write(m_fd, data + written, size - written);
        if (n > 0) {
            written += static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && errno == EAGAIN) {
            pollfd wait{m_fd, POLLOUT, 0};
            ::poll(&wait, 1, 100);
            continue;
        }
        Logger::instance()->error(SerialPort::TAG, L"write error %d", errno);
        return -1;
    }
    if (!quiet())
        log_dmp_info(SerialPort::TAG, L"write:", data, static_cast<int>(written), static_cast<int>(size));
    return static_cast<int>(written);
}

int PosixSerialPort::read(unsigned char *buffer, std::size_t size)
{
    const auto take = [&](std::size_t at) {
        const std::size_t n = std::min(size - at, m_rxBuffer.size());
        if (n > 0) {
            std::copy(m_rxBuffer.begin(), m_rxBuffer.begin() + n, buffer + at);
            m_rxBuffer.remove(0, n);
        }
        return n;
    };
    std::size_t placed = take(0);
    const std::uint64_t start = Utils::TimeUtils::tickCount();
    while (m_fd >= 0 && m_rxBuffer.size() < size - placed) {
        const std::uint64_t passed = Utils::TimeUtils::tickCount() - start;
        if (passed >= static_cast<std::uint64_t>(std::max(timeout(), 0)))
            break;
        pollfd wait{m_fd, POLLIN, 0};
        const int ready = ::poll(&wait, 1, static_cast<int>(timeout() - static_cast<int>(passed)));
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready < 0)
            break;
        if (ready == 0)
            continue;
        unsigned char chunk[256];
        const ssize_t n = ::read(m_fd, chunk, sizeof chunk);
        if (n > 0) {
            m_rxBuffer.append(chunk, static_cast<std::size_t>(n));
            log_dmp_info(SerialPort::TAG, L"add:", chunk, static_cast<int>(n), -1);
        } else if (wait.revents & (POLLHUP | POLLERR | POLLNVAL)) {
            // The other end hung up (an adapter pulled, a terminal pair closed): the line is
            // broken, which the transports handle as a lost link instead of waiting on it.
            if (placed == 0 && m_rxBuffer.empty()) {
                Logger::instance()->error(SerialPort::TAG, L"connection lost");
                return -1;
            }
            break;
        }
    }
    placed += take(placed);
    m_hasBuffered = !m_rxBuffer.empty();
    static const std::string tag = SerialPort::TAG;
    dumpRead(tag, buffer, placed, size);
    return static_cast<int>(placed);
}

void PosixSerialPort::purge(bool)
{
    if (m_fd >= 0)
        ::tcflush(m_fd, TCIOFLUSH);
    m_rxBuffer.clear();
    m_hasBuffered = false;
}

bool PosixSerialPort::waitReadable(int timeoutMs)
{
    if (m_hasBuffered)
        return true;
    const int fd = m_fd;
    if (fd < 0)
        return false;
    pollfd wait{fd, POLLIN, 0};
    return ::poll(&wait, 1, std::max(timeoutMs, 0)) > 0;
}

}
