#include "transports/orbek50_command_transport.h"

#include "fiscal_printer/transport_exceptions.h"
#include "transports/frame_dump.h"
#include "transports/orbek50_low_transport.h"
#include "transports/orbek50_tr_app_transport.h"
#include "transports/transport_exception.h"
#include "utils/logger.h"
#include "utils/string_utils.h"
#include "utils/time_utils.h"

namespace Rvk10::FiscalPrinter::Orbek {

namespace {

void warn(const wchar_t *text)
{
    Logger::instance()->warn(Transport::TAG, L"%ls", text);
}

const wchar_t *const NO_REPEAT = L"Повтор отправки для данной команды запрещён во избежание дублирования...";

}

Orbek50CommandTransport::Orbek50CommandTransport(Orbek50LowTransport *low, Orbek50TrAppTransport *trApp,
                                                 const Settings &settings, bool threadStatusSupported, int maxPacketSize,
                                                 int channel, const wchar_t *name, bool reconnectWhenIdleLost)
    : Orbek50AppTransport(low), m_trApp(trApp), m_settings(settings), m_threadStatusSupported(threadStatusSupported),
      m_maxPacketSize(maxPacketSize), m_channel(channel), m_sendTitle(std::wstring(L"send ") + name + L" (%02X)"),
      m_recvTitle(std::wstring(L"recv ") + name + L" (%02X)"), m_reconnectWhenIdleLost(reconnectWhenIdleLost)
{
}

std::vector<unsigned char> Orbek50CommandTransport::pack(const std::vector<unsigned char> &command, int flags, int &answerId)
{
    const std::size_t length = command.size() + 2;
    if (static_cast<int>(length) > m_maxPacketSize)
        throw PacketOverflowException(static_cast<int>(length), m_maxPacketSize);
    nextID();
    answerId = m_answerId;
    std::vector<unsigned char> packet{static_cast<unsigned char>(m_answerId), applicationFlags(flags)};
    packet.insert(packet.end(), command.begin(), command.end());
    return packet;
}

void Orbek50CommandTransport::send(int answerId, const std::vector<unsigned char> &packet, int frameId, int flags)
{
    dumpPacket(m_sendTitle.c_str(), answerId, packet, flags, 4);
    m_low->send(m_channel, packet, frameId, (flags & QUERY_SECRET) != 0);
}

int Orbek50CommandTransport::packAndSend(const std::vector<unsigned char> &command, int flags, int &frameId)
{
    int answerId = 0;
    const std::vector<unsigned char> packet = pack(command, flags, answerId);
    dumpPacket(m_sendTitle.c_str(), answerId, packet, flags, 4);
    frameId = m_low->send(m_channel, packet, -1, (flags & QUERY_SECRET) != 0);
    return answerId;
}

bool Orbek50CommandTransport::reconnect()
{
    if (!m_settings.AutoReconnect) {
        Logger::instance()->info(Transport::TAG, L"Автоматическое восстановление связи запрещено...");
        m_low->close();
        throw ConnectionLostException();
    }
    return m_low->reconnect(m_low->timings().reconnectPauseMs, m_low->timings().reconnectAttempts);
}

int Orbek50CommandTransport::threadStatusOf(const std::vector<unsigned char> &packet)
{
    int status = 0;
    for (std::size_t i = 2; i < packet.size() && packet[i] != ';'; ++i)
        status = status * 10 + (packet[i] - '0');
    return status;
}

std::vector<unsigned char> Orbek50CommandTransport::recvPacket(int timeoutMs, int answerId, int statusRequestId,
                                                               int frameId, int flags, bool repeatAsked, bool &isAck,
                                                               int &channel)
{
    isAck = false;
    const std::uint64_t start = Utils::TimeUtils::tickCount();
    std::uint64_t limit = static_cast<std::uint64_t>(timeoutMs);
    // Frames of other channels lengthen the wait, but never beyond twice the time asked.
    const std::uint64_t ceiling = 2 * limit + 50;
    while (Utils::TimeUtils::tickCount() - start < limit) {
        const int left = static_cast<int>(limit - (Utils::TimeUtils::tickCount() - start));
        std::vector<unsigned char> payload;
        bool ack = false;
        int receivedFrame = 0;
        int receivedChannel = 0;
        if (!m_low->recv(std::vector<int>{m_channel, Orbek50TrAppTransport::SYSTEM_ID}, payload, std::max(left, 1), ack,
                         receivedFrame, receivedChannel, true)) {
            Logger::instance()->debug(Transport::TAG, L"Пропускаем пакет...");
            limit = std::min(limit + 50, ceiling);
            continue;
        }
        if (ack) {
            if (receivedFrame == frameId) {
                isAck = true;
                return {};
            }
            continue;
        }
        if (payload.empty())
            continue;
        if (receivedChannel == m_channel) {
            const int received = payload[0];
            // The answer of a secret query shows its id and result code only.
            dumpPacket(m_recvTitle.c_str(), received, payload, flags, 3);
            if (received != answerId) {
                Logger::instance()->info(Transport::TAG, L"answer id = %02X. Expected %02X", received, answerId);
                if (received == m_repeatPendingId) {
                    Logger::instance()->info(Transport::TAG,
                                             L"Пришёл повтор пакета на предыдущую команду id = %02X. Пропускаем ...",
                                             received);
                    m_repeatPendingId = -1;
                    continue;
                }
                // After a repeat request the register's last answer tells that it never ran
                // this command. Otherwise it is the answer of another command (doubled on the
                // wire, or late), no answer to this one: it is passed over and the wait goes
                // on. Sending the command again for it could run the command twice, and every
                // later command would meet the answer of the one before.
                if (repeatAsked)
                    throw TransportException(10, received, answerId);
                Logger::instance()->info(Transport::TAG, L"Ответ на другую команду id = %02X. Пропускаем ...", received);
                continue;
            }
            if (m_repeatPendingId != -1 && m_repeatPendingId != received) {
                Logger::instance()->info(Transport::TAG, L"Прекращаем ожидать повтор пакета на предыдущую команду id = %02X",
                                         m_repeatPendingId);
                m_repeatPendingId = -1;
            }
            m_lastErrorCode = (payload.size() > 1 ? payload[1] : 0) | ((payload.size() > 2 ? payload[2] : 0) << 8);
            if (!(flags & QUERY_ACCEPT_ANY_RESULT) && m_lastErrorCode != 0x3030)
                throw ProtocolException(m_lastErrorCode);
            channel = m_channel;
            return std::vector<unsigned char>(payload.begin() + 1, payload.end());
        }
        if (payload[0] == statusRequestId) {
            dumpPacket(L"recv tr (%02X)", statusRequestId, payload, 0, payload.size());
            channel = Orbek50TrAppTransport::SYSTEM_ID;
            return std::vector<unsigned char>(payload.begin() + 1, payload.end());
        }
    }
    throw TransportException(0);
}

std::vector<unsigned char> Orbek50CommandTransport::query(const std::vector<unsigned char> &command, int timeoutMs,
                                                          int flags)
{
    Orbek50TransportLocker locker(this);
    const Orbek50LowTransport::SecretExchange secret(m_low, (flags & QUERY_SECRET) != 0);
    const Orbek50Timings &timings = m_low->timings();
    m_lastErrorCode = 0;
    const int T = timeoutMs >= 1 ? timeoutMs : timings.defaultAnswerMs;
    const Orbek50LowTransport::ExchangeDeadline deadline(m_low, T + ((flags & QUERY_SHORT) ? T : timings.exchangeGraceMs));
    if (m_reconnectWhenIdleLost && m_low->isDisconnected()) {
        warn(L"Возможно, во время простоя произошла потеря соединения. Восстановим соединение перед отправкой...");
        reconnect();
    }
    int answerId = 0;
    const std::vector<unsigned char> packet = pack(command, flags, answerId);
    const bool ackMode = m_low->isRequestAckMode();
    int sends = 0;
    int repeats = 0;
    int statusAttempts = 0;
    int statusLimit = 5;
    bool reopened = false;
    int statusRequestId = 0;
    int retries = 0;
    int frameId = -1;
    // Frames that carried the command and were not refused for their id, and whether the
    // register showed it had the command (an acknowledgement, a repeat asked for, a thread
    // status): a command whose every frame the register refused for its id was never run, and
    // sending it again cannot run it twice.
    int commandFrames = 0;
    bool commandHeardOf = false;
    // Whether the register was asked to repeat its last answer since the command last went out.
    bool repeatAsked = false;
    State state = SEND;
    int wait = 0;
    // When the wait of the current receiving state began: a repeated acknowledgement does not
    // start it again.
    std::uint64_t waitFrom = 0;
    std::vector<unsigned char> result;
    const auto waitFor = [&](int ms) {
        wait = ms;
        waitFrom = Utils::TimeUtils::tickCount();
    };

    // Resends and repeated waits that the device's own reports cause are counted; past the
    // bound the query fails instead of going on.
    const auto retry = [&](State next) {
        if (++retries > timings.maxRetries) {
            warn(L"Превышено количество попыток повтора отправки команды...");
            return FAIL;
        }
        return next;
    };
    const auto afterSend = [&]() {
        if (flags & QUERY_NO_ANSWER) {
            result.clear();
            return DONE;
        }
        waitFor(ackMode ? timings.ackMs : T);
        return ackMode ? WAIT_ACK : WAIT_ANSWER;
    };
    const auto repeatWait = [&]() {
        waitFor(ackMode ? timings.ackMs : timings.repeatAnswerMs);
        return ackMode ? WAIT_REPEAT_ACK : WAIT_REPEAT_ANSWER;
    };

    return guarded([&]() -> std::vector<unsigned char> {
        for (;;) {
            if (state != DONE && state != FAIL && m_low->deadlinePassed()) {
                warn(L"Превышено общее время ожидания ответа...");
                state = FAIL;
            }
            try {
                switch (state) {
                case SEND:
                    if (sends >= 5) {
                        warn(L"Превышено количество попыток повтора отправки команды...");
                        state = FAIL;
                        break;
                    }
                    ++sends;
                    ++commandFrames;
                    repeatAsked = false;
                    dumpPacket(m_sendTitle.c_str(), answerId, packet, flags, 4);
                    frameId = m_low->send(m_channel, packet, -1, (flags & QUERY_SECRET) != 0);
                    state = afterSend();
                    break;
                case RESEND:
                    ++commandFrames;
                    repeatAsked = false;
                    dumpPacket(m_sendTitle.c_str(), answerId, packet, flags, 4);
                    m_low->send(m_channel, packet, frameId, (flags & QUERY_SECRET) != 0);
                    state = afterSend();
                    break;
                case WAIT_ACK:
                case WAIT_ANSWER:
                case WAIT_REPEAT_ACK:
                case WAIT_STATUS:
                case WAIT_REPEAT_ANSWER: {
                    bool isAck = false;
                    int channel = 0;
                    const std::uint64_t waited = Utils::TimeUtils::tickCount() - waitFrom;
                    const int left = waited >= static_cast<std::uint64_t>(wait) ? 0 : wait - static_cast<int>(waited);
                    result = recvPacket(left, answerId, statusRequestId, frameId, flags, repeatAsked, isAck, channel);
                    if (state != WAIT_REPEAT_ANSWER)
                        statusAttempts = 0;
                    if (isAck) {
                        commandHeardOf = true;
                        // The acknowledgement of a frame already acknowledged keeps the wait
                        // that runs.
                        if (state != WAIT_REPEAT_ANSWER && state != WAIT_ANSWER) {
                            state = WAIT_ANSWER;
                            waitFor(T);
                        }
                    } else if (channel == Orbek50TrAppTransport::SYSTEM_ID) {
                        state = EVALUATE_STATUS;
                    } else {
                        state = DONE;
                    }
                    break;
                }
                case REQUEST_REPEAT: {
                    if (repeats >= 5) {
                        state = FAIL;
                        break;
                    }
                    ++repeats;
                    commandHeardOf = true;
                    repeatAsked = true;
                    packAndSend(std::vector<unsigned char>(), QUERY_REPEAT_REQUEST, frameId);
                    m_repeatPendingId = answerId;
                    Logger::instance()->info(Transport::TAG, L"Запрошен повтор пакета id = %02X", answerId);
                    state = repeatWait();
                    break;
                }
                case REQUEST_STATUS:
                    commandHeardOf = true;
                    statusRequestId = m_trApp->sendThreadStatusRequest(static_cast<std::uint8_t>(m_channel));
                    state = WAIT_STATUS;
                    waitFor(timings.statusMs);
                    break;
                case EVALUATE_STATUS:
                    if (threadStatusOf(result) & 2) {
                        state = WAIT_ANSWER;
                        waitFor(timings.stillExecutingMs);
                    } else {
                        state = REQUEST_REPEAT;
                    }
                    break;
                case DONE:
                    if (flags & QUERY_RESET_IDS)
                        m_low->resetID(true);
                    return result;
                case FAIL:
                    m_low->needReinit();
                    throw NoAnswerException();
                }
            } catch (const TransportException &e) {
                const bool ours = e.packetID() == frameId;
                switch (e.errorCode()) {
                case 0:
                    if (!m_threadStatusSupported) {
                        warn(L"Время ожидания истекло. Проверяем результат задачи...");
                        if (state == WAIT_ACK || state == WAIT_REPEAT_ACK || state == WAIT_REPEAT_ANSWER) {
                            state = REQUEST_REPEAT;
                        } else if (state == WAIT_ANSWER) {
                            warn(L"Переподключаемся....");
                            if (!reconnect())
                                throw ReopenPortException();
                            state = REQUEST_REPEAT;
                        } else {
                            state = retry(state);
                        }
                    } else if (state != WAIT_STATUS) {
                        warn(L"Время ожидания истекло. Сделаем запрос для выяснения, выполняется ли задание в данный момент "
                             L"или нет...");
                        state = REQUEST_STATUS;
                    } else if (!m_settings.AutoReconnect) {
                        warn(L"Автоматическое переподключение отключено. Превышено ожидание ответа...");
                        state = FAIL;
                    } else if (statusAttempts < statusLimit) {
                        warn(L"Время ожидания статуса потока истекло. Повторим попытку...");
                        ++statusAttempts;
                        state = REQUEST_STATUS;
                    } else if (reopened) {
                        warn(L"Число попыток получения статуса потока истекло. Превышено ожидание ответа...");
                        statusAttempts = 0;
                        state = FAIL;
                    } else {
                        warn(L"Число попыток получения статуса потока истекло. Пробуем переоткрыть порт...");
                        if (!reconnect())
                            throw ReopenPortException();
                        m_low->pause(timings.statusReopenMs);
                        statusAttempts = 0;
                        reopened = true;
                        statusLimit = 1;
                        state = REQUEST_STATUS;
                    }
                    break;
                case 1:
                    if (ours) {
                        warn(L"Возможна порча отправленного пакета. Проверяем еще раз...");
                        state = retry(RESEND);
                    } else {
                        state = retry(state);
                    }
                    break;
                case 2:
                    state = retry(state);
                    break;
                case 3:
                    warn(L"Неверная версия протокола");
                    throw InvalidVersionException();
                case 4:
                case 5:
                    if (ours) {
                        warn(e.errorCode() == 4 ? L"Переполнение буфера транспорта/канала. Повторяем..."
                                                : L"Переполнение буфера получателя. Повторяем...");
                        m_low->pause(timings.overflowPauseMs);
                        state = retry(RESEND);
                    } else {
                        state = retry(state);
                    }
                    break;
                case 6:
                    if (ours) {
                        warn(L"Неверный получатель");
                        throw InvalidReceiverException();
                    }
                    state = retry(state);
                    break;
                case 7:
                    if (ours) {
                        warn(L"Получатель занят. Повторяем...");
                        m_low->pause(timings.busyPauseMs);
                        state = retry(RESEND);
                    } else {
                        state = retry(state);
                    }
                    break;
                case 8:
                    if (!ours) {
                        warn(L"Сбой порядка пакетов на другом пакете. Пропускаем...");
                        state = retry(state);
                    } else if (e.expectedPacketID() == 0x20) {
                        if (isNoRepeat(command)) {
                            warn(NO_REPEAT);
                            state = FAIL;
                        } else {
                            warn(L"Порядок пакетов сбросился, устройство было перезагружено, дальнейшая обработка "
                                 L"текущего пакета невозможна...");
                            m_low->needReinit();
                            m_low->onReboot();
                            state = retry(SEND);
                        }
                    } else if (state == WAIT_ACK || state == WAIT_ANSWER) {
                        if (e.expectedPacketID() == frameId) {
                            warn(L"Повторяемый пакет уже есть в ККТ. Ничего не делаем");
                            m_low->needReinit();
                            state = retry(repeatWait());
                        } else {
                            warn(L"Ожидаемый ID не совпадает с текущим. Повторяем отправку...");
                            m_low->needReinit();
                            // The register numbers the frames of all its hosts in one sequence:
                            // after another host's exchange it refuses the next frame, unrun.
                            const bool refusedUnrun = --commandFrames == 0 && !commandHeardOf;
                            if (isNoRepeat(command) && !refusedUnrun) {
                                warn(NO_REPEAT);
                                state = FAIL;
                            } else {
                                state = retry(SEND);
                            }
                        }
                    } else {
                        warn(L"Сбой порядка в неожиданном состоянии. Проверяем результат...");
                        state = retry(RESEND);
                    }
                    break;
                case 9:
                    warn(L"Возможен обрыв связи. Переподключаемся и проверяем результат задачи...");
                    if (!reconnect())
                        throw ReopenPortException();
                    state = REQUEST_REPEAT;
                    break;
                case 10:
                    if (isNoRepeat(command)) {
                        warn(NO_REPEAT);
                        state = FAIL;
                    } else {
                        warn(L"Некритичный сбой порядка пакетов. Пробуем повторить...");
                        state = retry(SEND);
                    }
                    break;
                case 11:
                    warn(L"Неизвестная ошибка. Проверяем результат задачи...");
                    state = REQUEST_REPEAT;
                    break;
                default:
                    state = retry(state);
                    break;
                }
            }
        }
    });
}

}
