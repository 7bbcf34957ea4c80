#include "services/driver_marking_impl.h"

#include <chrono>
#include <ctime>

#include "fiscal_printer/fiscal_printer.h"
#include "services/fs_exchange_packet.h"
#include "transports/icmp_port.h"
#include "transports/tcp_port.h"
#include "utils/exception.h"
#include "utils/logger.h"
#include "utils/thread.h"
#include "utils/wide_format.h"

namespace Rvk10::FiscalPrinter::Orbek {

using Utils::CmdBuf;

namespace {

constexpr int MarkingHeaderSize = FsExchangePacket::HeaderSize;
const char *const MarkingPortTag = "FiscalPrinter.Ofd";

Ports::TcpPort *markingPort(const std::wstring &host, int port, const DriverMarkingImpl::ExchangeSettings &settings)
{
    Ports::TcpPort *tcp = Ports::TcpPort::create(false, MarkingPortTag);
    tcp->setHost(host);
    tcp->setPort(port);
    tcp->setConnectionTimeout(settings.connectTimeoutMs);
    tcp->setWaitTimeouts(settings.readTimeoutMs, 100, 0);
    tcp->setAutoReconnect(true);
    return tcp;
}

[[noreturn]] void exchangeFailure(const wchar_t *text)
{
    throw Utils::Exception(LIBRVK_ERROR_OFD_EXCHANGE, text);
}

void writePacket(Ports::TcpPort &port, const CmdBuf &packet)
{
    if (port.write(packet.constData(), packet.size()) < static_cast<int>(packet.size()))
        exchangeFailure(L"Не удалось отправить запрос о КМ в ИСМ");
}

// The answer's header; its body length is at offset 24, little-endian.
std::size_t readAnswerHeader(Ports::TcpPort &port)
{
    unsigned char header[MarkingHeaderSize];
    if (port.read(header, MarkingHeaderSize) < MarkingHeaderSize)
        exchangeFailure(L"Заголовок от ИСМ не был получен");
    // Bytes that do not start with the signature are no answer header (a stream out of step).
    if (header[0] != 0xDD || header[1] != 0x80 || header[2] != 0xCA || header[3] != 0xA1)
        exchangeFailure(L"Заголовок от ИСМ не был получен");
    return FsExchangePacket::bodyLength(header);
}

CmdBuf readAnswerBody(Ports::TcpPort &port, std::size_t length)
{
    CmdBuf body;
    body.resize(length);
    if (length && port.read(body.data(), length) < static_cast<int>(length))
        exchangeFailure(L"Ответ от ИСМ не был получен");
    return body;
}

}

// The one-shot worker of a synchronous send: the packet to the server, its answer through the
// fiscal storage (B6h); the storage's answer is the result.
class DriverMarkingImpl::SendFuture : public Utils::Threading::Routine {
public:
    SendFuture(IOrbek50Device *printer, const std::wstring &address, int port, const ExchangeSettings &settings,
               const CmdBuf &packet)
        : m_printer(printer), m_settings(settings), m_packet(packet), m_port(markingPort(address, port, settings)),
          m_thread(Utils::Threading::Thread::create(this, "FKM"))
    {
    }
    ~SendFuture() override
    {
        cancel();
        m_thread->stop();
    }

    void start()
    {
        m_failed = false;
        m_done = false;
        m_cancelled = false;
        m_thread->start(0, 1);
    }
    // Waits for the run's end at most timeoutMs; whether it ended.
    bool waitFor(int timeoutMs)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_ended.wait_for(lock, std::chrono::milliseconds(timeoutMs), [this] { return m_done; });
    }
    bool isDone()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_done;
    }
    void stop() { m_thread->stop(); }
    // Ends the exchange: no further attempt, and the port's close wakes a connect, send or
    // receive in progress.
    void cancel() override
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_cancelled = true;
        }
        m_retryWake.notify_all();
        m_port->close();
    }
    void cancelAndStop()
    {
        cancel();
        m_thread->stop();
    }
    bool failed() const { return m_failed; }
    const std::wstring &failure() const { return m_failure; }
    const CmdBuf &result() const { return m_result; }

    void thread_routine() override
    {
        try {
            m_result = run();
        } catch (const Utils::Exception &e) {
            m_failed = true;
            m_failure = e.description();
        } catch (const std::exception &) {
            m_failed = true;
        }
        std::lock_guard<std::mutex> lock(m_mutex);
        m_done = true;
        m_ended.notify_all();
    }

private:
    CmdBuf run()
    {
        if (m_settings.retryCount < 0)
            return {};
        for (int attempt = 0;; ++attempt) {
            try {
                m_port->open();
                // A cancel that closed the port before this open had a socket to close.
                if (cancelled())
                    exchangeFailure(L"Не удалось отправить запрос о КМ в ИСМ");
                writePacket(*m_port, m_packet);
                const CmdBuf body = readAnswerBody(*m_port, readAnswerHeader(*m_port));
                const CmdBuf answer = m_printer->runFNCommand(0xB6, body, m_settings.readTimeoutMs);
                m_port->close();
                return answer;
            } catch (...) {
                m_port->close();
                if (attempt >= m_settings.retryCount || !pauseBeforeRetry())
                    throw;
            }
        }
    }
    bool cancelled()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_cancelled;
    }
    // The pause between attempts; false when a cancel ended it (or came before).
    bool pauseBeforeRetry()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        return !m_retryWake.wait_for(lock, std::chrono::milliseconds(m_settings.retryPauseMs),
                                     [this] { return m_cancelled; });
    }

    IOrbek50Device *m_printer;
    ExchangeSettings m_settings;
    CmdBuf m_packet;
    std::unique_ptr<Ports::TcpPort> m_port;
    std::unique_ptr<Utils::Threading::Thread> m_thread;
    CmdBuf m_result;
    bool m_failed = false;
    std::wstring m_failure;
    std::mutex m_mutex;
    std::condition_variable m_ended;
    bool m_done = false;
    std::condition_variable m_retryWake;
    bool m_cancelled = false;
};

DriverMarkingImpl::ExchangeSettings DriverMarkingImpl::exchangeSettingsOf(const IOrbek50Device::Fields *group)
{
    ExchangeSettings settings;
    if (!group || group->size() < 5)
        return settings;
    const auto number = [&](std::size_t index) {
        long long value = 0;
        for (unsigned char c : (*group)[index]) {
            if (c < '0' || c > '9')
                break;
            value = value * 10 + (c - '0');
            if (value > 86400)
                break;
        }
        return static_cast<int>(value);
    };
    settings.retryCount = number(0);
    settings.connectTimeoutMs = number(1) * 1000;
    settings.readTimeoutMs = number(2) * 1000;
    settings.retryPauseMs = number(3) * 1000;
    if (settings.connectTimeoutMs == 0)
        settings.connectTimeoutMs = 5000;
    if (settings.readTimeoutMs == 0)
        settings.readTimeoutMs = 5000;
    if (settings.retryPauseMs == 0)
        settings.retryPauseMs = 300;
    return settings;
}

CmdBuf DriverMarkingImpl::formPacket(const std::wstring &fnSerialNumber, const CmdBuf &body)
{
    return FsExchangePacket::form(FsExchangePacket::MarkingVersion, fnSerialNumber, body);
}

DriverMarkingImpl::DriverMarkingImpl(IOrbek50Device *printer, const std::wstring &serverAddress, int serverPort,
                                     const std::wstring &fnSerialNumber, const ExchangeSettings &settings)
    : m_printer(printer), m_senderThread(Utils::Threading::Thread::create(this, "TKM")),
      m_fnSerialNumber(fnSerialNumber), m_queuePort(markingPort(serverAddress, serverPort, settings)),
      m_serverAddress(serverAddress), m_serverPort(serverPort), m_settings(settings)
{
}

DriverMarkingImpl::~DriverMarkingImpl()
{
    if (!m_senderThread->isStopped()) {
        m_queuePort->close();
        m_senderThread->stop();
        std::lock_guard<std::mutex> lock(m_queueMutex);
        m_queue.clear();
    }
    if (m_state == 2)
        m_state = 0;
    m_senderThread->stop();
    m_sendFuture.reset();
}

bool DriverMarkingImpl::isOfflineMode()
{
    try {
        const CmdBuf value = m_printer->registrationParam(1002);
        return !value.empty() && (value[0] == 1 || value[0] == '1');
    } catch (const Utils::Exception &) {
        return false;
    }
}

void DriverMarkingImpl::doGetStatus()
{
    m_printer->queryFiscal(0x55, 0x30, {}, -1, false);
}

void DriverMarkingImpl::beginValidation(std::uint32_t codeType, const CmdBuf &code, bool waitForResult,
                                        bool notSendToServer, std::uint32_t keyOffset, std::uint32_t checkOffset,
                                        const std::vector<Utils::TLV> &tlvs, std::uint32_t &validationResult,
                                        std::uint32_t &offlineError, int timeoutMs, bool notFormRequest)
{
    if (m_state != 0 && m_state != 4)
        throw Utils::Exception(LIBRVK_ERROR_INVALID_STATE, L"Проверка КМ уже запущена");
    const bool offline = isOfflineMode();
    if (m_serverAddress.empty() && !offline)
        throw Utils::Exception(LIBRVK_ERROR_NO_CONNECTION_WITH_SERVER, L"Задан некорректный адрес сервера ИСМ");
    doGetStatus();
    validationResult = 0;
    offlineError = 4;

    CmdBuf check;
    check.push_back(static_cast<unsigned char>(codeType));
    check.push_back(static_cast<unsigned char>(code.size() % 256));
    check.append(code);
    check.push_back(static_cast<unsigned char>(keyOffset));
    check.push_back(static_cast<unsigned char>(checkOffset));
    const CmdBuf checked = m_printer->runFNCommand(0xB1, check, 1000);
    if (checked.size() < 2)
        throw Utils::Exception(LIBRVK_ERROR_FN_INVALID_FORMAT, L"Несоответствие полученного ответа протоколу ФН");
    validationResult = checked[0];
    offlineError = checked[1];
    if (checked[0] == 0) {
        const wchar_t *reason = checked[1] == 3   ? L"Теги 91 и/или 92 не найдены или имеют неверный формат"
                                : checked[1] == 2 ? L"ФН не содержит ключ проверки кода проверки этого КМ"
                                : checked[1] == 0 ? L"КМ не проверялся и проверен одновременно"
                                                  : nullptr;
        if (reason)
            Logger::instance()->error(FiscalPrinter::TAG, L"%ls", reason);
    }
    if (offline) {
        m_offlineResult = validationResult;
        m_state = 4;
        return;
    }

    CmdBuf request = checked;
    if (!notFormRequest) {
        doGetStatus();
        const std::time_t now = std::time(nullptr);
        std::tm local{};
        localtime_r(&now, &local);
        CmdBuf form;
        for (int value : {local.tm_year + 1900 - 2000, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min})
            form.push_back(static_cast<unsigned char>(value));
        form.append(Utils::TLV::fromTLVs(tlvs));
        request = m_printer->runFNCommand(0xB5, form, 5000);
    }
    if (notSendToServer) {
        m_state = 3;
        return;
    }
    if (waitForResult) {
        m_sendFuture.reset();
        m_sendFuture = std::make_unique<SendFuture>(m_printer, m_serverAddress, m_serverPort, m_settings,
                                                    formPacket(m_fnSerialNumber, request));
        m_sendFuture->start();
        m_state = 1;
        if (timeoutMs > 0 && !m_sendFuture->waitFor(timeoutMs)) {
            m_sendFuture->cancelAndStop();
            throw Utils::Exception(LIBRVK_ERROR_MARK_CHECK_TIMEOUT_EXPIRED, L"");
        }
        return;
    }
    std::lock_guard<std::mutex> lock(m_queueMutex);
    m_queue.push_back({request, 0});
    if (m_senderThread->isStopped())
        m_senderThread->start(55, -1);
    m_state = 2;
}

void DriverMarkingImpl::thread_routine()
{
    {
        std::lock_guard<std::mutex> lock(m_queueMutex);
        if (m_queue.empty())
            return;
    }
    if (!m_queuePort->isOpened()) {
        try {
            m_queuePort->open();
        } catch (const Utils::Exception &e) {
            std::lock_guard<std::mutex> lock(m_queueMutex);
            if (!m_queue.empty())
                m_queue.front().sendState = 0;
            Logger::instance()->error(FiscalPrinter::TAG, L"%ls", e.description().c_str());
            return;
        }
    }
    for (;;) {
        CmdBuf body;
        {
            std::lock_guard<std::mutex> lock(m_queueMutex);
            if (m_queue.empty())
                return;
            body = m_queue.front().packet;
            m_queue.front().sendState = 1;
        }
        try {
            writePacket(*m_queuePort, formPacket(m_fnSerialNumber, body));
            {
                std::lock_guard<std::mutex> lock(m_queueMutex);
                if (!m_queue.empty())
                    m_queue.front().sendState = 2;
            }
            // The body is read whole (and dropped), so that the next answer's header is read
            // where it starts.
            readAnswerBody(*m_queuePort, readAnswerHeader(*m_queuePort));
            std::lock_guard<std::mutex> lock(m_queueMutex);
            if (!m_queue.empty()) {
                m_queue.front().sendState = 3;
                m_queue.erase(m_queue.begin());
            }
        } catch (const Utils::Exception &e) {
            {
                std::lock_guard<std::mutex> lock(m_queueMutex);
                if (!m_queue.empty())
                    m_queue.front().sendState = 0;
            }
            // What is left of a broken answer must not be taken for the next one.
            m_queuePort->close();
            Logger::instance()->error(FiscalPrinter::TAG, L"%ls", e.description().c_str());
            return;
        }
    }
}

void DriverMarkingImpl::cancel()
{
    m_queuePort->close();
}

void DriverMarkingImpl::getValidationStatus(bool &ready, bool &requestSent, std::uint32_t &onlineError,
                                            std::uint32_t &onlineResult, std::vector<Utils::TLV> &tlvs)
{
    if (m_state > 4) {
        wchar_t text[64];
        Utils::wide_snprintf(text, sizeof text / sizeof text[0], L"Неизвестное состояние (%d)", static_cast<int>(m_state));
        throw Utils::Exception(LIBRVK_ERROR_INVALID_STATE, text);
    }
    switch (m_state) {
    case 0: throw Utils::Exception(LIBRVK_ERROR_INVALID_STATE, L"Проверка КМ не была начата");
    case 1: {
        ready = m_sendFuture && m_sendFuture->isDone();
        if (!ready)
            return;
        m_statusRead = true;
        m_sendFuture->stop();
        if (m_sendFuture->failed()) {
            Logger::instance()->error(FiscalPrinter::TAG, L"%ls", m_sendFuture->failure().c_str());
            requestSent = false;
            throw Utils::Exception(LIBRVK_ERROR_OFD_EXCHANGE, L"Ошибка при отправке запроса о КМ в ИСМ");
        }
        const CmdBuf &result = m_sendFuture->result();
        onlineError = 0;
        onlineResult = result.empty() ? 0 : result[0];
        tlvs = result.size() > 1 ? Utils::TLV::decode(result.mid(1, result.size() - 1)) : std::vector<Utils::TLV>();
        requestSent = true;
        return;
    }
    case 2: ready = true; break;
    default:
        ready = true;
        onlineError = 0;
        onlineResult = m_state == 4 ? m_offlineResult : 0;
        tlvs.clear();
        break;
    }
    m_statusRead = true;
}

void DriverMarkingImpl::acceptOrDecline(bool accepted, std::uint32_t *onlineResult)
{
    if (m_state == 0)
        throw Utils::Exception(LIBRVK_ERROR_INVALID_STATE, L"Проверка КМ не была начата");
    if (!m_statusRead)
        throw Utils::Exception(LIBRVK_ERROR_INVALID_STATE, L"Неверное состояние процесса проверки КМ");
    doGetStatus();
    const CmdBuf answer = m_printer->runFNCommand(0xB2, CmdBuf(std::vector<unsigned char>{static_cast<unsigned char>(accepted ? 1 : 0)}), 5000);
    if (onlineResult && !answer.empty())
        *onlineResult = answer[0];
    m_sendFuture.reset();
    m_state = 0;
    m_statusRead = false;
}

void DriverMarkingImpl::accept(std::uint32_t &onlineResult)
{
    acceptOrDecline(true, &onlineResult);
}

void DriverMarkingImpl::decline()
{
    acceptOrDecline(false, nullptr);
}

void DriverMarkingImpl::cancelValidation()
{
    if (m_sendFuture)
        m_sendFuture->cancelAndStop();
    endValidations();
    if (m_state == 1 || m_state == 3) {
        m_state = 0;
        m_statusRead = false;
    }
}

void DriverMarkingImpl::endValidations()
{
    if (!m_senderThread->isStopped()) {
        m_queuePort->close();
        m_senderThread->stop();
        std::lock_guard<std::mutex> lock(m_queueMutex);
        m_queue.clear();
    }
    if (m_state == 2) {
        m_state = 0;
        m_statusRead = false;
    }
}

void DriverMarkingImpl::clearValidationResult()
{
    endValidations();
    m_printer->runFNCommand(0xB3, CmdBuf(), 5000);
}

bool DriverMarkingImpl::checkValidationsReady() const
{
    std::lock_guard<std::mutex> lock(m_queueMutex);
    return m_queue.empty();
}

void DriverMarkingImpl::getMarkingServerStatus(bool &ready, std::uint32_t &errorCode, std::uint32_t &responseTimeMs)
{
    ready = true;
    errorCode = LIBRVK_ERROR_NO_CONNECTION_WITH_SERVER;
    responseTimeMs = 0;
    try {
        std::unique_ptr<Ports::IcmpPort> icmp(Ports::IcmpPort::create(Ports::IcmpPort::TAG));
        icmp->open();
        const int time = icmp->ping(m_serverAddress, 1000, 32);
        icmp->close();
        if (time >= 0) {
            errorCode = 0;
            responseTimeMs = static_cast<std::uint32_t>(time);
        }
    } catch (const Utils::Exception &) {
    }
}

}
