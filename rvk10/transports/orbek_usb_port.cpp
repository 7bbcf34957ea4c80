#include "transports/orbek_usb_port.h"

#include "utils/exception.h"
#include "utils/logger.h"
#include "utils/time_utils.h"

namespace Rvk10::Ports {

OrbekUsbPort *OrbekUsbPort::create()
{
    return new OrbekUsbPort();
}

OrbekUsbPort::OrbekUsbPort()
{
    throw Utils::Exception(LIBRVK_ERROR_PORT_NOT_AVAILABLE, std::wstring());
}

OrbekUsbPort::~OrbekUsbPort() = default;

void OrbekUsbPort::open()
{
    if (!m_inner)
        throw Utils::Exception(LIBRVK_ERROR_PORT_NOT_AVAILABLE, std::wstring());
    m_inner->setLibraryPath(libraryPath());
    if (devicePath().empty())
        m_inner->setVidPid(0x2912, 0xFFFF);
    else
        m_inner->setDevicePath(devicePath());
    m_inner->setAutoReconnect(autoReconnect());
    m_inner->open();
    for (int endpoint : {m_inner->endpointIn(), m_inner->endpointOut()}) {
        const int result = m_inner->controlTransfer(0x02, 0x01, 0, endpoint, nullptr, 0, 10000);
        if (result != 0)
            Logger::instance()->error(UsbPort::TAG, L"control transfer error - %d", result);
    }
    m_inner->resetDevice();
}

void OrbekUsbPort::close()
{
    if (m_inner)
        m_inner->close();
}

bool OrbekUsbPort::isOpened() const
{
    return m_inner && m_inner->isOpened();
}

int OrbekUsbPort::write(const unsigned char *data, std::size_t size)
{
    if (!m_inner)
        return -1;
    const int result = m_inner->write(data, size);
    if (result < 0 && reopen())
        return m_inner->write(data, size);
    return result;
}

int OrbekUsbPort::read(unsigned char *buffer, std::size_t size)
{
    return m_inner ? m_inner->read(buffer, size) : -1;
}

void OrbekUsbPort::purge(bool all)
{
    if (m_inner)
        m_inner->purge(all);
}

void OrbekUsbPort::setReturnIfNoData(bool value)
{
    UsbPort::setReturnIfNoData(value);
    if (m_inner)
        m_inner->setReturnIfNoData(value);
}

bool OrbekUsbPort::isWithIntegrityControl() const
{
    return m_inner && m_inner->isWithIntegrityControl();
}

void OrbekUsbPort::setAutoReconnect(bool value)
{
    if (m_inner)
        m_inner->setAutoReconnect(value);
    UsbPort::setAutoReconnect(value);
}

void OrbekUsbPort::applyWaitTimeouts()
{
    if (m_inner)
        m_inner->setWaitTimeouts(timeout(), interval(), multiplier());
}

int OrbekUsbPort::controlTransfer(int requestType, int request, int value, int index, unsigned char *data, int length,
                                  unsigned timeout)
{
    return m_inner ? m_inner->controlTransfer(requestType, request, value, index, data, length, timeout) : -1;
}

void OrbekUsbPort::resetDevice()
{
    if (m_inner)
        m_inner->resetDevice();
}

bool OrbekUsbPort::reopen()
{
    if (!autoReconnect()) {
        Logger::instance()->info(UsbPort::TAG, L"Автоматическое восстановление связи запрещено...");
        close();
        return false;
    }
    const std::uint64_t start = Utils::TimeUtils::tickCount();
    while (Utils::TimeUtils::tickCount() - start < 5000) {
        close();
        Utils::TimeUtils::msleep(1000);
        try {
            open();
            return true;
        } catch (const Utils::Exception &) {
        }
    }
    return false;
}

}
