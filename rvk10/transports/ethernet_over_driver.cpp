#include "transports/ethernet_over_driver.h"

#include <cwctype>

#include "fiscal_printer/settings.h"
#include "transports/ethernet_over_driver_socket.h"
#include "transports/transport_data_listener.h"
#include "utils/encodings.h"
#include "utils/exception.h"
#include "utils/logger.h"
#include "utils/string_utils.h"
#include "utils/thread.h"

namespace Rvk10::FiscalPrinter::Orbek {

const char *const EthernetOverDriver::TAG = "EthernetOverTransport";
const char *const EthernetOverDriver::TAG_DEBUG_INFO = "DeviceDebug";

namespace {

std::wstring lower(const std::wstring &text)
{
    std::wstring result = text;
    for (wchar_t &c : result)
        c = static_cast<wchar_t>(std::towlower(static_cast<wint_t>(c)));
    return result;
}

bool socketTag(std::uint8_t tag)
{
    switch (tag >> 4) {
    case 0x5:
    case 0x6:
    case 0x7:
    case 0x8:
    case 0x9:
    case 0xB: return true;
    default: return false;
    }
}

}

std::vector<EthernetOverDriver::AllowedHost> EthernetOverDriver::parseAllowedHost(const std::wstring &text)
{
    const std::wstring trimmed = Utils::StringUtils::trim(text, true, true, L" ");
    if (trimmed.empty())
        return {};
    AllowedHost allowed;
    allowed.host = trimmed;
    const std::size_t colon = trimmed.rfind(L':');
    if (colon != std::wstring::npos && colon + 1 < trimmed.size() &&
        trimmed.find_first_not_of(L"0123456789", colon + 1) == std::wstring::npos && trimmed.size() - colon <= 6) {
        allowed.host = trimmed.substr(0, colon);
        allowed.port = std::stoi(trimmed.substr(colon + 1));
    }
    return {allowed};
}

std::vector<EthernetOverDriver::AllowedHost> EthernetOverDriver::allowedHostsOf(const Settings &settings)
{
    std::vector<AllowedHost> hosts = parseAllowedHost(settings.OfdAddress);
    for (const AllowedHost &marking : parseAllowedHost(settings.MarkingServerAddress))
        hosts.push_back(marking);
    return hosts;
}

EthernetOverDriver::EthernetOverDriver(OnTransportDataListener *listener, int model, std::vector<AllowedHost> allowedHosts)
    : m_listener(listener), m_thread(Utils::Threading::Thread::create(this, "EOT")), m_allowedHosts(std::move(allowedHosts)),
      m_idleLimit(model == 94 ? 5000 : 30000)
{
    for (int i = 0; i < SOCKETS; ++i)
        m_sockets[static_cast<std::size_t>(i)] = std::make_unique<EthernetOverDriverSocket>(i, this);
    reset();
}

EthernetOverDriver::~EthernetOverDriver()
{
    stop();
}

bool EthernetOverDriver::isAllowed(const std::wstring &host, int port) const
{
    const std::wstring name = lower(host);
    for (const AllowedHost &allowed : m_allowedHosts)
        if (lower(allowed.host) == name && (allowed.port < 0 || allowed.port == port))
            return true;
    return false;
}

void EthernetOverDriver::start()
{
    m_pollPause = 100;
    m_idleCounter = m_idleLimit;
    m_stopped = false;
    m_checkVersion = true;
    try {
        send(E2U_TLV(E2U_TLV::U2E_TLV_RX_RESET, {}));
    } catch (...) {
    }
    m_thread->start(5, -1);
    for (auto &socket : m_sockets)
        socket->start();
}

void EthernetOverDriver::stop()
{
    {
        std::lock_guard<std::mutex> guard(m_pauseMutex);
        m_stopped = true;
    }
    m_wake.notify_all();
    for (auto &socket : m_sockets)
        socket->stop();
    m_thread->stop();
}

void EthernetOverDriver::reset()
{
    std::lock_guard<std::mutex> guard(m_inputMutex);
    m_checkVersion = true;
    m_pollPause = 100;
    m_idleCounter = m_idleLimit;
    m_inBuffer.clear();
    for (auto &socket : m_sockets)
        socket->reset();
}

bool EthernetOverDriver::isStarted() const
{
    return !m_thread->isStopped();
}

bool EthernetOverDriver::lossWaiting(int socket) const
{
    return socket >= 0 && socket < SOCKETS && m_sockets[static_cast<std::size_t>(socket)]->lossWaiting();
}

std::size_t EthernetOverDriver::heldBackBytes(int socket) const
{
    return socket >= 0 && socket < SOCKETS ? m_sockets[static_cast<std::size_t>(socket)]->heldBackBytes() : 0;
}

void EthernetOverDriver::appendTlv(const E2U_TLV &message)
{
    std::lock_guard<std::mutex> guard(m_queueMutex);
    m_outQueue.push_back(message);
}

void EthernetOverDriver::send(const E2U_TLV &message)
{
    if (!m_listener)
        return;
    std::lock_guard<std::recursive_mutex> guard(m_sendMutex);
    logOutgoing(message);
    const std::vector<std::uint8_t> bytes = message.encode();
    log_dmp_debug(TAG, L"--> KKT |", bytes.data(), static_cast<int>(bytes.size()), static_cast<int>(bytes.size()));
    m_listener->onTransportDataReady(CHANNEL, bytes);
}

void EthernetOverDriver::onDataReceived(const std::vector<std::uint8_t> &bytes)
{
    std::lock_guard<std::mutex> guard(m_inputMutex);
    m_inBuffer.insert(m_inBuffer.end(), bytes.begin(), bytes.end());
}

void EthernetOverDriver::onTransportReinit()
{
    stop();
    reset();
    start();
}

bool EthernetOverDriver::recv(E2U_TLV &message)
{
    std::lock_guard<std::mutex> guard(m_inputMutex);
    if (m_inBuffer.size() < 2 || m_inBuffer.size() < static_cast<std::size_t>(m_inBuffer[1]) + 2)
        return false;
    const std::size_t length = m_inBuffer[1];
    message.tag = m_inBuffer[0];
    message.value.assign(m_inBuffer.begin() + 2, m_inBuffer.begin() + 2 + static_cast<std::ptrdiff_t>(length));
    log_dmp_debug(TAG, L"<-- KKT |", m_inBuffer.data(), static_cast<int>(length + 2), static_cast<int>(length + 2));
    m_inBuffer.erase(m_inBuffer.begin(), m_inBuffer.begin() + static_cast<std::ptrdiff_t>(length + 2));
    return true;
}

void EthernetOverDriver::pause(int milliseconds)
{
    std::unique_lock<std::mutex> lock(m_pauseMutex);
    m_wake.wait_for(lock, std::chrono::milliseconds(milliseconds), [this] { return m_stopped.load(); });
}

void EthernetOverDriver::thread_routine()
{
    if (m_stopped)
        return;
    try {
        pause(m_pollPause);
        if (m_stopped)
            return;
        if (m_checkVersion)
            send(E2U_TLV(E2U_TLV::U2E_TLV_RX_REQUEST_VERSION, {}));
        {
            std::lock_guard<std::mutex> guard(m_queueMutex);
            while (!m_outQueue.empty()) {
                send(m_outQueue.front());
                m_outQueue.pop_front();
            }
        }
        E2U_TLV message;
        while (recv(message)) {
            if (m_stopped)
                return;
            process(message);
            m_idleCounter = m_idleLimit;
        }
        m_pollPause = m_checkVersion ? 100 : 5;
        if (m_checkVersion)
            return;
        if (m_idleCounter > 0) {
            m_idleCounter -= 5;
            return;
        }
        send(E2U_TLV(E2U_TLV::U2E_TLV_RX_REQUEST_VERSION, {}));
        m_idleCounter = m_idleLimit;
    } catch (const Utils::Exception &e) {
        Logger::instance()->error(TAG, L"Ошибка в потоке EthernetOverTransport (%ls)", e.description().c_str());
        m_thread->requestStop();
    } catch (const std::exception &e) {
        Logger::instance()->error(TAG, L"Ошибка в потоке EthernetOverTransport (%ls)",
                                  Utils::Encodings::to_wchar(e.what(), Utils::Encodings::UTF8).c_str());
        m_thread->requestStop();
    } catch (...) {
        Logger::instance()->error(TAG, L"Неизвестное исключение в потоке EthernetOverTransport");
        m_thread->requestStop();
    }
}

void EthernetOverDriver::refuse(const E2U_TLV &message, const wchar_t *reason)
{
    const int index = message.tag & 0x0F;
    if (socketTag(message.tag) && index < SOCKETS) {
        Logger::instance()->error(TAG, L"Некорректное сообщение %02X (%ls): %ls. Соединение %d закрыто", message.tag,
                                  cmdToStr(message.tag).c_str(), reason, index);
        m_sockets[static_cast<std::size_t>(index)]->close();
        send(E2U_TLV(static_cast<std::uint8_t>(E2U_TLV::U2E_TLV_RX_CONNECT_STATE | index), {0x00}));
    } else {
        Logger::instance()->error(TAG, L"Некорректное сообщение %02X (%ls): %ls. Пропускаем", message.tag,
                                  cmdToStr(message.tag).c_str(), reason);
    }
}

void EthernetOverDriver::process(const E2U_TLV &message)
{
    try {
        logIncoming(message);
    } catch (const std::exception &e) {
        Logger::instance()->error(TAG, L"Ошибка логирования команды %02X - %ls", message.tag, cmdToStr(message.tag).c_str());
    }
    const std::uint8_t tag = message.tag;
    const std::vector<std::uint8_t> &value = message.value;
    const int index = tag & 0x0F;
    if (socketTag(tag) && index >= SOCKETS) {
        refuse(message, L"нет соединения с таким номером");
        return;
    }
    switch (tag >> 4) {
    case 0x4:
        if (tag == E2U_TLV::U2E_TLV_TX_REQUEST_VERSION) {
            send(E2U_TLV(E2U_TLV::U2E_TLV_RX_RESPONSE_VERSION, {VERSION}));
            m_checkVersion = false;
        } else if (tag == E2U_TLV::U2E_TLV_TX_RESPONSE_VERSION) {
            if (value.empty()) {
                refuse(message, L"нет номера версии");
            } else if (value[0] <= VERSION) {
                m_checkVersion = false;
            } else {
                Logger::instance()->error(TAG, L"Несовпадение версии протокола [%d > %d]", value[0], VERSION);
            }
        }
        return;
    case 0x8:
        m_sockets[static_cast<std::size_t>(index)]->close();
        return;
    case 0x9:
        m_sockets[static_cast<std::size_t>(index)]->write(value);
        return;
    case 0xB:
        if (value.empty())
            refuse(message, L"нет значения");
        else
            m_sockets[static_cast<std::size_t>(index)]->useBuffering(value[0] == 0x01);
        return;
    case 0x5: {
        if (value.empty()) {
            refuse(message, L"нет размера");
            return;
        }
        const E2U_TLV answer = m_sockets[static_cast<std::size_t>(index)]->setTxPacketSize(value[0]);
        if (!answer.isEmpty())
            send(answer);
        return;
    }
    case 0x6:
        if (value.size() < 2)
            refuse(message, L"нет номера порта");
        else
            m_sockets[static_cast<std::size_t>(index)]->setWorkerPort(value[0] + 256 * value[1]);
        return;
    case 0x7:
        if (value.empty()) {
            Logger::instance()->info(TAG, L"Пустой адрес. Пропускаем...");
            return;
        }
        m_sockets[static_cast<std::size_t>(index)]->connect(
            Utils::Encodings::to_wchar(std::string(value.begin(), value.end()), Utils::Encodings::UTF8));
        return;
    case 0xA:
        if (tag == E2U_TLV::U2E_TLV_TX_LOG)
            logExchange(value);
        return;
    default:
        return;
    }
}

void EthernetOverDriver::logExchange(const std::vector<std::uint8_t> &value) const
{
    log_dmp_info(TAG_DEBUG_INFO, L"Лог:", value.data(), static_cast<int>(value.size()), -1);
    if (value.size() < 2)
        return;
    const wchar_t *titles[] = {nullptr, L"Начало передачи сообщения в ФН:", L"Продолжение передачи сообщения в ФН:",
                               L"Начало приема сообщения от ФН:", L"Продолжение приема сообщения от ФН:"};
    const int kind = value[0];
    if (kind >= 1 && kind <= 4)
        log_dmp_info(TAG_DEBUG_INFO, titles[kind], value.data() + 1, static_cast<int>(value.size() - 1), -1);
    else if (kind == 5)
        Logger::instance()->info(TAG_DEBUG_INFO, L"Ошибка в процессе обмена с ФН [%02X]", value[1]);
}

void EthernetOverDriver::logOutgoing(const E2U_TLV &message) const
{
    const std::wstring name = cmdToStr(message.tag);
    switch (message.tag >> 4) {
    case 0x2:
        log_dmp_info(TAG, L"Command --> " + name + L" |", message.value.data(), static_cast<int>(message.value.size()),
                     static_cast<int>(message.value.size()));
        return;
    case 0x1:
        Logger::instance()->info(TAG, L"Command --> %ls | %ls", name.c_str(),
                                 !message.value.empty() && message.value[0] == 0x01 ? L"ON" : L"OFF");
        return;
    default:
        if (message.tag == E2U_TLV::U2E_TLV_RX_RESPONSE_VERSION && !message.value.empty())
            Logger::instance()->info(TAG, L"Command --> %ls | %d", name.c_str(), message.value[0]);
        else
            Logger::instance()->info(TAG, L"Command --> %ls", name.c_str());
    }
}

void EthernetOverDriver::logIncoming(const E2U_TLV &message) const
{
    const std::wstring name = cmdToStr(message.tag);
    const std::vector<std::uint8_t> &value = message.value;
    switch (message.tag >> 4) {
    case 0x5:
        if (!value.empty()) {
            Logger::instance()->info(TAG, L"Command <-- %ls | %d", name.c_str(), value[0]);
            return;
        }
        break;
    case 0x6:
        if (value.size() >= 2) {
            Logger::instance()->info(TAG, L"Command <-- %ls | %d", name.c_str(), value[0] + 256 * value[1]);
            return;
        }
        break;
    case 0x7:
        Logger::instance()->info(TAG, L"Command <-- %ls | %ls", name.c_str(),
                                 Utils::Encodings::to_wchar(std::string(value.begin(), value.end()), Utils::Encodings::UTF8).c_str());
        return;
    case 0x9:
        log_dmp_info(TAG, L"Command <-- " + name + L" |", value.data(), static_cast<int>(value.size()),
                     static_cast<int>(value.size()));
        return;
    case 0xB:
        Logger::instance()->info(TAG, L"Command <-- %ls | %ls", name.c_str(), !value.empty() && value[0] == 0x01 ? L"ON" : L"OFF");
        return;
    default:
        if (message.tag == E2U_TLV::U2E_TLV_TX_RESPONSE_VERSION && !value.empty()) {
            Logger::instance()->info(TAG, L"Command <-- %ls | %d", name.c_str(), value[0]);
            return;
        }
        break;
    }
    Logger::instance()->info(TAG, L"Command <-- %ls", name.c_str());
}

}
