#include "transports/orbek50_service_transport.h"

#include "fiscal_printer/transport_exceptions.h"
#include "transports/orbek50_low_transport.h"
#include "transports/transport_exception.h"
#include "utils/logger.h"
#include "utils/time_utils.h"

namespace Rvk10::FiscalPrinter::Orbek {

std::vector<unsigned char> Orbek50ServiceTransport::resultOf(const std::vector<unsigned char> &payload, int flags)
{
    m_lastErrorCode = (payload.size() > 1 ? payload[1] : 0) | ((payload.size() > 2 ? payload[2] : 0) << 8);
    if (!(flags & QUERY_ACCEPT_ANY_RESULT) && m_lastErrorCode != 0x3030 && m_lastErrorCode != 0) {
        if (m_kind == TransportApplication && m_lastErrorCode == 0x4331)
            throw InvalidReceiverException();
        throw ProtocolException(m_lastErrorCode);
    }
    return payload.size() > 3 ? std::vector<unsigned char>(payload.begin() + 3, payload.end()) : std::vector<unsigned char>();
}

std::vector<unsigned char> Orbek50ServiceTransport::query(const std::vector<unsigned char> &command, int timeoutMs,
                                                          int flags)
{
    Orbek50TransportLocker locker(this);
    const Orbek50Timings &timings = m_low->timings();
    if (m_kind == TransportApplication)
        m_lastErrorCode = 0;
    const int T = timeoutMs >= 1 ? timeoutMs : timings.defaultAnswerMs;
    const Orbek50LowTransport::ExchangeDeadline deadline(m_low, T + timings.exchangeGraceMs);
    int frameId = 0;
    int answerId = 0;
    std::uint64_t start = 0;
    std::uint64_t window = static_cast<std::uint64_t>(T);
    // Frames of other channels lengthen the window by 50 ms each, never beyond twice T beyond
    // what resends gave it; the exchange's deadline ends it in every case.
    std::uint64_t ceiling = 2 * window + 50;
    int overflowResends = 0;
    int retries = 0;
    const auto again = [&](std::uint64_t grow) {
        if (++retries > timings.maxRetries)
            throw NoAnswerException();
        answerId = sendCommand(command, flags, frameId);
        window += grow;
        ceiling += grow;
    };
    return guarded([&]() -> std::vector<unsigned char> {
        answerId = sendCommand(command, flags, frameId);
        if (flags & QUERY_NO_ANSWER)
            return {};
        start = Utils::TimeUtils::tickCount();
        while (Utils::TimeUtils::tickCount() - start < window && !m_low->deadlinePassed()) {
            const int left = static_cast<int>(window - (Utils::TimeUtils::tickCount() - start));
            try {
                std::vector<unsigned char> payload;
                bool isAck = false;
                int receivedId = 0;
                if (!m_low->recv(m_channel, payload, std::max(left, 1), isAck, receivedId, true)) {
                    Logger::instance()->debug(Transport::TAG, L"Пропускаем пакет...");
                    window = std::min(window + 50, ceiling);
                    continue;
                }
                if (isAck)
                    continue;
                return takeAnswer(payload, answerId, flags);
            } catch (const TransportException &e) {
                const bool ours = e.packetID() == frameId;
                switch (e.errorCode()) {
                case 0:
                    Logger::instance()->debug(Transport::TAG, L"Время ожидания истекло");
                    break;
                case 1:
                case 2:
                case 11:
                    if (e.errorCode() == 11)
                        Logger::instance()->debug(Transport::TAG, L"Неизвестная ошибка. Проверяем результат задачи...");
                    return {};
                case 3:
                    Logger::instance()->debug(Transport::TAG, L"Неверная версия протокола");
                    throw InvalidVersionException();
                case 4:
                case 5:
                    if (!ours)
                        break;
                    Logger::instance()->debug(Transport::TAG, e.errorCode() == 4
                                                                  ? L"Переполнение буфера транспорта/канала. Повторяем..."
                                                                  : L"Переполнение буфера получателя. Повторяем...");
                    if (m_kind == Raw && ++overflowResends > 5)
                        throw PacketOverflowException(static_cast<int>(command.size()), -1);
                    m_low->pause(timings.serviceResendPauseMs);
                    again(0);
                    break;
                case 6:
                    if (!ours)
                        break;
                    Logger::instance()->debug(Transport::TAG, L"Неверный получатель");
                    throw InvalidReceiverException();
                case 7:
                    if (!ours)
                        break;
                    Logger::instance()->debug(Transport::TAG, L"Получатель занят. Повторяем...");
                    m_low->pause(timings.serviceResendPauseMs);
                    again(0);
                    break;
                case 8:
                case 10:
                    if (m_kind == TransportApplication) {
                        if (e.packetID() + 1 != frameId) {
                            Logger::instance()->debug(Transport::TAG, L"Сбой порядка пакетов. Переинициализируем транспорт ...");
                            m_low->needReinit();
                            throw NoAnswerException();
                        }
                        Logger::instance()->debug(Transport::TAG, L"Некритичный сбой порядка пакетов. Повторяем тот же пакет");
                        m_reuseNextId = true;
                    } else {
                        Logger::instance()->debug(Transport::TAG, L"Сбой порядка пакетов. Сбрасываем нумерацию и повторяем");
                        m_low->needReinit();
                    }
                    again(static_cast<std::uint64_t>(T));
                    break;
                case 9:
                    if (m_kind != Raw) {
                        Logger::instance()->debug(Transport::TAG, L"Обрыв связи");
                        throw NoAnswerException();
                    }
                    if (!m_autoReconnect) {
                        Logger::instance()->info(Transport::TAG,
                                                 L"Возможен разрыв связи, но автоматическое восстановление связи запрещено...");
                        m_low->close();
                        throw ConnectionLostException();
                    }
                    Logger::instance()->debug(Transport::TAG,
                                              L"Возможен обрыв связи. Переподключаемся и проверяем результат задачи...");
                    if (!m_low->reconnect(timings.rawReconnectPauseMs, 1))
                        throw NoAnswerException();
                    again(static_cast<std::uint64_t>(T));
                    break;
                default:
                    break;
                }
            }
        }
        throw NoAnswerException();
    });
}

}
