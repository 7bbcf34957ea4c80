#include "services/fnm_keys_updater.h"

#include "librvk10.h"
#include "services/fs_exchange_packet.h"
#include "transports/tcp_port.h"
#include "utils/exception.h"
#include "utils/thread.h"

namespace Rvk10::FiscalPrinter::Ofd {

using Utils::CmdBuf;

FnmKeysUpdater *FnmKeysUpdater::start(const std::wstring &host, std::uint16_t port, const std::wstring &fnNumber,
                                      const CmdBuf &body, const Timeouts &timeouts)
{
    return new FnmKeysUpdater(host, port, fnNumber, body, timeouts);
}

CmdBuf FnmKeysUpdater::formPacket(const std::wstring &fnNumber, const CmdBuf &body)
{
    return Orbek::FsExchangePacket::form(Orbek::FsExchangePacket::KeysVersion, fnNumber, body);
}

FnmKeysUpdater::FnmKeysUpdater(const std::wstring &host, std::uint16_t port, const std::wstring &fnNumber,
                               const CmdBuf &body, const Timeouts &timeouts)
    : m_thread(Utils::Threading::Thread::create(this, "FNMKEYS")),
      m_port(Ports::TcpPort::create(false, "FiscalPrinter.Ofd")), m_packet(formPacket(fnNumber, body)),
      m_timeouts(timeouts)
{
    m_port->setHost(host);
    m_port->setPort(port);
    m_port->setConnectionTimeout(m_timeouts.connectMs);
    m_port->setWaitTimeouts(m_timeouts.headerMs, 100, 0);
    m_port->setAutoReconnect(true);
    m_port->setLog(true);
    m_thread->start(0, 1);
}

FnmKeysUpdater::~FnmKeysUpdater()
{
    m_thread->stop();
}

FnmKeysUpdater::Result FnmKeysUpdater::join()
{
    m_thread->stop();
    return m_result;
}

void FnmKeysUpdater::thread_routine()
{
    try {
        m_port->open();
        if (m_port->write(m_packet.constData(), m_packet.size()) < static_cast<int>(m_packet.size()))
            throw Utils::Exception(LIBRVK_ERROR_OFD_EXCHANGE, L"Ошибка обновления ключей проверки - не удалось отправить запрос");
        unsigned char header[Orbek::FsExchangePacket::HeaderSize];
        if (m_port->read(header, sizeof header) < static_cast<int>(sizeof header))
            throw Utils::Exception(LIBRVK_ERROR_OFD_EXCHANGE, L"Ошибка обновления ключей проверки - заголовок не был получен");
        m_port->setWaitTimeouts(m_timeouts.bodyMs, 100, 0);
        CmdBuf answer;
        answer.resize(Orbek::FsExchangePacket::bodyLength(header));
        if (!answer.empty() && m_port->read(answer.data(), answer.size()) < static_cast<int>(answer.size()))
            throw Utils::Exception(LIBRVK_ERROR_OFD_EXCHANGE, L"Ошибка обновления ключей проверки - ответ не был получен");
        m_result = {0, L"", answer};
    } catch (const Utils::Exception &e) {
        if (e.code() == LIBRVK_ERROR_NO_CONNECTION)
            m_result = {LIBRVK_ERROR_OFD_EXCHANGE, L"Ошибка обновления ключей проверки - нет связи", CmdBuf()};
        else
            m_result = {e.code(), e.description(), CmdBuf()};
    } catch (const std::exception &) {
        m_result = {LIBRVK_ERROR_INTERNAL, L"", CmdBuf()};
    }
    m_port->close();
}

}
