#include "transports/orbek50_low_transport.h"

#include <algorithm>
#include <chrono>

#include "fiscal_printer/fiscal_printer.h"
#include "fiscal_printer/transport.h"
#include "librvk10_constants.h"
#include "transports/abstract_port.h"
#include "transports/frame_dump.h"
#include "transports/orbek50_errors.h"
#include "transports/transport_exception.h"
#include "utils/encodings.h"
#include "utils/exception.h"
#include "utils/logger.h"
#include "utils/mutex.h"
#include "utils/string_utils.h"
#include "utils/thread.h"
#include "utils/time_utils.h"

namespace Rvk10::FiscalPrinter::Orbek {

namespace {

constexpr std::size_t HEADER_SIZE = 8;
constexpr std::uint8_t FLAG_ERROR = 0x01;
constexpr std::uint8_t FLAG_ACK = 0x02;

std::wstring idTitle(const wchar_t *format, int id)
{
    return Utils::StringUtils::format(format, id);
}

}

Orbek50LowTransport::Orbek50LowTransport(FiscalPrinter *owner, const Orbek50Timings &timings)
    : m_owner(owner), m_timings(timings), m_queryMutex(Utils::Threading::Mutex::create()),
      m_sendMutex(Utils::Threading::Mutex::create()), m_pollThread(Utils::Threading::Thread::create(this, "P50POLL"))
{
}

Orbek50LowTransport::~Orbek50LowTransport()
{
    m_pollThread->stop();
}

std::uint8_t Orbek50LowTransport::crc(const std::uint8_t *data, int length)
{
    unsigned sum = 0;
    for (int i = 0; i < length; ++i)
        sum += data[i];
    return static_cast<std::uint8_t>(sum);
}

std::vector<std::uint8_t> Orbek50LowTransport::pack(int id, int channel, std::uint8_t flags,
                                                    const std::vector<std::uint8_t> &payload)
{
    const std::size_t length = payload.size() + 9;
    std::vector<std::uint8_t> raw;
    raw.reserve(length);
    raw.push_back(HEADER);
    raw.push_back(static_cast<std::uint8_t>(length & 0xFF));
    raw.push_back(static_cast<std::uint8_t>((length >> 8) & 0xFF));
    raw.push_back(static_cast<std::uint8_t>(id));
    raw.push_back(0x01);
    raw.push_back(static_cast<std::uint8_t>(channel));
    raw.push_back(flags);
    raw.insert(raw.end(), payload.begin(), payload.end());
    raw.push_back(crc(raw.data(), static_cast<int>(raw.size())));
    std::vector<std::uint8_t> frame;
    frame.reserve(raw.size() + raw.size() / 4 + 1);
    frame.push_back(START);
    for (std::uint8_t byte : raw) {
        if (byte == START || byte == ESCAPE)
            frame.push_back(ESCAPE);
        frame.push_back(byte);
    }
    return frame;
}

void Orbek50LowTransport::setPort(Ports::AbstractPort *port)
{
    ++m_linkEvents;
    // A close() from another thread closes the port under the exchange lock.
    Utils::Threading::ScopedMutex exchange(m_queryMutex);
    m_interrupted = false;
    if (port == m_port.get())
        return;
    // The poll thread waits on the port outside the exchange lock: it rests while the port
    // changes.
    const bool polling = !m_pollThread->isStopped();
    m_pollThread->stop();
    m_port.reset(port);
    m_portTimeout = -1;
    if (polling)
        startThreadIfNeeded();
}

Ports::AbstractPort *Orbek50LowTransport::releasePort()
{
    ++m_linkEvents;
    Utils::Threading::ScopedMutex exchange(m_queryMutex);
    m_pollThread->stop();
    m_portTimeout = -1;
    return m_port.release();
}

void Orbek50LowTransport::open()
{
    ++m_linkEvents;
    m_interrupted = false;
    m_port->open();
    m_portTimeout = -1;
    activate();
}

bool Orbek50LowTransport::isOpened() const
{
    return m_port && m_port->isOpened();
}

void Orbek50LowTransport::activate()
{
    m_pollingAllowed = true;
    m_integrityControl = m_port ? m_port->isWithIntegrityControl() : false;
    startThreadIfNeeded();
    m_active = true;
}

void Orbek50LowTransport::startThreadIfNeeded()
{
    // The poll thread is started and stopped under the exchange lock, as close() from another
    // thread stops it; the poll thread comes here only while it holds that lock itself.
    Utils::Threading::ScopedMutex exchange(m_queryMutex);
    std::lock_guard<std::mutex> guard(m_threadStartMutex);
    if (m_pollThread->isStopped() && m_pollingAllowed) {
        m_disconnected = false;
        m_pollThread->start(m_timings.pollPauseMs, -1);
    }
}

void Orbek50LowTransport::deactivate(bool allowPolling)
{
    m_active = false;
    Utils::Threading::ScopedMutex exchange(m_queryMutex);
    m_pollThread->stop();
    m_pollingAllowed = allowPolling;
}

void Orbek50LowTransport::close()
{
    ++m_linkEvents;
    m_active = false;
    // An exchange under way on another thread ends first (interrupt() makes that quick), so
    // that the port is never closed under a reader.
    Utils::Threading::ScopedMutex exchange(m_queryMutex);
    m_pollThread->stop();
    m_pollingAllowed = true;
    if (m_port)
        m_port->close();
}

void Orbek50LowTransport::interrupt()
{
    ++m_linkEvents;
    {
        std::lock_guard<std::mutex> guard(m_pauseMutex);
        m_interrupted = true;
    }
    m_pauseWake.notify_all();
}

void Orbek50LowTransport::throwIfInterrupted() const
{
    if (m_interrupted)
        throw Utils::Exception(LIBRVK_ERROR_CONNECTION_DISABLED, std::wstring());
}

void Orbek50LowTransport::pause(int ms)
{
    ++m_linkEvents;
    std::uint64_t until = bounded(Utils::TimeUtils::tickCount() + static_cast<std::uint64_t>(std::max(ms, 0)));
    std::unique_lock<std::mutex> lock(m_pauseMutex);
    for (;;) {
        throwIfInterrupted();
        const std::uint64_t now = Utils::TimeUtils::tickCount();
        if (now >= until)
            return;
        m_pauseWake.wait_for(lock, std::chrono::milliseconds(until - now));
    }
}

std::uint64_t Orbek50LowTransport::bounded(std::uint64_t until) const
{
    return m_deadline != 0 && m_deadline < until ? m_deadline : until;
}

bool Orbek50LowTransport::deadlinePassed() const
{
    return m_deadline != 0 && Utils::TimeUtils::tickCount() >= m_deadline;
}

Orbek50LowTransport::SecretExchange::SecretExchange(Orbek50LowTransport *low, bool secret)
    : m_low(low), m_previous(low->m_secret)
{
    m_low->m_secret = m_previous || secret;
    if (m_low->m_port)
        m_low->m_port->setQuiet(m_low->m_secret);
}

Orbek50LowTransport::SecretExchange::~SecretExchange()
{
    m_low->m_secret = m_previous;
    if (m_low->m_port)
        m_low->m_port->setQuiet(m_previous);
}

Orbek50LowTransport::ExchangeDeadline::ExchangeDeadline(Orbek50LowTransport *low, int durationMs)
    : m_low(low), m_previous(low->m_deadline)
{
    const std::uint64_t until = Utils::TimeUtils::tickCount() + static_cast<std::uint64_t>(std::max(durationMs, 1));
    m_low->m_deadline = m_low->bounded(until);
}

Orbek50LowTransport::ExchangeDeadline::~ExchangeDeadline()
{
    m_low->m_deadline = m_previous;
}

int Orbek50LowTransport::nextID()
{
    const int current = m_sendId;
    return current < 32 ? 32 : current >= 255 ? 33 : current + 1;
}

void Orbek50LowTransport::resetID(bool arm)
{
    ++m_linkEvents;
    Utils::Threading::ScopedMutex guard(m_sendMutex);
    m_sendId = 31;
    if (arm)
        m_idResetPending = true;
}

int Orbek50LowTransport::send(int channel, const std::vector<std::uint8_t> &payload, int id, bool maskPayload)
{
    Utils::Threading::ScopedMutex guard(m_sendMutex);
    throwIfInterrupted();
    if (!m_port)
        throw TransportException(9, -1);
    const int remembered = m_sendId;
    const int frameId = id < 0 ? nextID() : id;
    m_sendId = frameId;
    const std::vector<std::uint8_t> frame =
        pack(frameId, channel, m_integrityControl ? 0x40 : 0x44, payload);
    if (static_cast<int>(frame.size()) > m_maxFrameSize) {
        Logger::instance()->error(FiscalPrinter::TAG, L"Превышен размер буфера транспорта ...");
        m_sendId = remembered;
        throw PacketOverflowException(static_cast<int>(frame.size()), m_maxFrameSize);
    }
    const bool masked = maskPayload || m_secret;
    // The title is made only for a line that is written.
    if (Logger::instance()->isEnabled(Logger::Debug, Transport::TAG)) {
        const std::wstring title = idTitle(L"send transport (%02X)", frameId);
        if (masked)
            log_dmp_masked(Logger::Debug, Transport::TAG, title, frame.data(), frame.size(), HEADER_SIZE);
        else
            log_dmp_debug(Transport::TAG, title, frame.data(), static_cast<int>(frame.size()), static_cast<int>(frame.size()));
    }
    m_port->setQuiet(masked);
    const int written = m_port->write(frame.data(), frame.size());
    m_port->setQuiet(m_secret);
    if (written < 0)
        throw TransportException(9, -1);
    ++m_framesSent;
    return frameId;
}

void Orbek50LowTransport::write(const std::vector<std::uint8_t> &bytes)
{
    ++m_linkEvents;
    Utils::Threading::ScopedMutex guard(m_sendMutex);
    if (!m_port || m_port->write(bytes.data(), bytes.size()) < 0)
        throw TransportException(9);
}

void Orbek50LowTransport::setPortTimeouts(int timeout)
{
    if (timeout != m_portTimeout) {
        m_port->setWaitTimeouts(timeout, 100, 0);
        m_portTimeout = timeout;
    }
}

void Orbek50LowTransport::readUnescaped(std::vector<std::uint8_t> &frame, std::size_t count, std::uint64_t until)
{
    // Never more raw bytes than the frame still needs at the least (each byte of it is one raw
    // byte, or two when escaped), so nothing beyond the frame is taken from the port.
    const std::size_t target = frame.size() + count;
    std::vector<std::uint8_t> raw;
    while (frame.size() < target) {
        throwIfInterrupted();
        raw.resize(target - frame.size());
        const int n = m_port->read(raw.data(), raw.size());
        if (n < 0)
            throw TransportException(9);
        if (n == 0) {
            if (Utils::TimeUtils::tickCount() >= until)
                throw TransportException(0);
            continue;
        }
        for (int i = 0; i < n; ++i) {
            if (m_pendingEscape) {
                m_pendingEscape = false;
                frame.push_back(raw[static_cast<std::size_t>(i)]);
            } else if (raw[static_cast<std::size_t>(i)] == ESCAPE) {
                m_pendingEscape = true;
            } else {
                frame.push_back(raw[static_cast<std::size_t>(i)]);
            }
        }
        // Bytes that keep coming do not make the frame's time longer.
        if (frame.size() < target && Utils::TimeUtils::tickCount() >= until)
            throw TransportException(0);
    }
}

std::vector<std::uint8_t> Orbek50LowTransport::read(int timeoutMs)
{
    throwIfInterrupted();
    if (!m_port)
        throw TransportException(9);
    std::uint8_t byte = 0;
    bool started = false;
    const std::uint64_t start = Utils::TimeUtils::tickCount();
    if (timeoutMs > 0) {
        const std::uint64_t until = bounded(start + static_cast<std::uint64_t>(timeoutMs));
        m_port->setReturnIfNoData(false);
        setPortTimeouts(std::min(timeoutMs, 100));
        do {
            throwIfInterrupted();
            const int n = m_port->read(&byte, 1);
            if (n < 0)
                throw TransportException(9);
            if (n == 1 && byte == START) {
                started = true;
                break;
            }
        } while (Utils::TimeUtils::tickCount() < until);
    } else {
        m_port->setReturnIfNoData(true);
        setPortTimeouts(m_timings.pollWindowMs);
        do {
            const int n = m_port->read(&byte, 1);
            if (n < 0)
                throw TransportException(9);
            if (n == 0)
                return {};
            if (byte == START) {
                started = true;
                break;
            }
        } while (Utils::TimeUtils::tickCount() - start < static_cast<std::uint64_t>(m_timings.pollWindowMs));
    }
    if (!started)
        throw TransportException(0);

    m_port->setReturnIfNoData(false);
    std::vector<std::uint8_t> frame{START};
    m_pendingEscape = false;
    // The whole frame, not each byte, has its time: the frame time plus a millisecond a byte.
    const std::uint64_t frameStart = Utils::TimeUtils::tickCount();
    const std::uint64_t frameTime = static_cast<std::uint64_t>(m_timings.frameByteMs);
    readUnescaped(frame, 3, bounded(frameStart + frameTime));
    const std::size_t length = frame[2] + 256u * frame[3];
    // A length that cannot hold header and checksum is no frame; nothing more is read for it.
    if (length < HEADER_SIZE + 1)
        throw TransportException(0);
    readUnescaped(frame, length - frame.size(), bounded(frameStart + frameTime + length));
    // The title is made only for a line that is written.
    if (Logger::instance()->isEnabled(Logger::Debug, Transport::TAG)) {
        if (m_secret)
            log_dmp_masked(Logger::Debug, Transport::TAG, idTitle(L"recv transport (%02X)", frame[4]), frame.data(),
                           frame.size(), HEADER_SIZE);
        else
            log_dmp_debug(Transport::TAG, idTitle(L"recv transport (%02X)", frame[4]), frame.data(),
                          static_cast<int>(frame.size()), static_cast<int>(frame.size()));
    }
    if ((frame[7] & (FLAG_ERROR | FLAG_ACK)) == 0)
        expectedID(frame[4]);
    if (crc(frame.data() + 1, static_cast<int>(length) - 2) != frame[length - 1])
        throw TransportException(2);
    frame.pop_back();
    return frame;
}

void Orbek50LowTransport::expectedID(int receivedId)
{
    m_expectedIncomingId = m_expectedIncomingId >= 31 ? 24 : m_expectedIncomingId + 1;
    if (receivedId != m_expectedIncomingId) {
        Logger::instance()->debug(Transport::TAG, L"Возможна потеря пакета (ждем %02X, получен %02X)", m_expectedIncomingId,
                                  receivedId);
        m_expectedIncomingId = receivedId;
    }
}

bool Orbek50LowTransport::recv(int channel, std::vector<std::uint8_t> &payload, int timeoutMs, bool &isAck,
                               int &frameId, bool byQuery)
{
    int received = 0;
    return recv(std::vector<int>{channel}, payload, timeoutMs, isAck, frameId, received, byQuery);
}

bool Orbek50LowTransport::recv(const std::vector<int> &channels, std::vector<std::uint8_t> &payload, int timeoutMs,
                               bool &isAck, int &frameId, int &channel, bool byQuery)
{
    const std::vector<std::uint8_t> frame = read(timeoutMs);
    if (frame.empty())
        throw TransportException(0);
    const std::uint8_t flags = frame[7] & static_cast<std::uint8_t>(~0x40);
    const int frameChannel = frame[5];
    frameId = frame[4];
    payload.assign(frame.begin() + HEADER_SIZE, frame.end());
    isAck = false;
    if (flags == 0) {
        if (byQuery && m_reinitPending) {
            m_reinitPending = false;
            ++m_linkEvents;
            if (!m_active && m_pollingAllowed)
                activate();
            reinitCallbacks();
        }
        startThreadIfNeeded();
        if (std::find(channels.begin(), channels.end(), frameChannel) != channels.end()) {
            channel = frameChannel;
            return true;
        }
        deliver(frameChannel, payload);
        return false;
    }
    if (flags & FLAG_ERROR)
        deviceTransportError(frameId, payload);
    if (flags & FLAG_ACK) {
        isAck = true;
        return true;
    }
    Logger::instance()->info(FiscalPrinter::TAG, L"Возведен неизвестный флаг %d", flags);
    throw TransportException(11);
}

void Orbek50LowTransport::deviceTransportError(int frameId, const std::vector<std::uint8_t> &payload)
{
    const auto at = [&](std::size_t i) { return i < payload.size() ? payload[i] : 0; };
    const int code = at(1) | (at(2) << 8);
    const int expected = at(3);
    Logger::instance()->info(Transport::TAG, L"Ошибка транспорта %02Xh - %ls", code, transportErrorText_50(code).c_str());
    {
        Utils::Threading::ScopedMutex guard(m_sendMutex);
        m_sendId = 31;
    }
    switch (code) {
    case 0x4131: throw TransportException(3, frameId);
    case 0x4132:
    case 0x4133: throw TransportException(4, frameId);
    case 0x4134: throw TransportException(1, frameId);
    case 0x4135: throw TransportException(6, frameId);
    case 0x4136: throw TransportException(5, frameId);
    case 0x4137: throw TransportException(7, frameId);
    case 0x4138: throw TransportException(m_idResetPending.exchange(false) ? 10 : 8, frameId, expected);
    default: throw TransportException(11, frameId);
    }
}

void Orbek50LowTransport::deliver(int channel, const std::vector<std::uint8_t> &payload)
{
    const std::lock_guard<std::recursive_mutex> use(m_callbackUse);
    ITransportDataCallback *callback = nullptr;
    {
        std::lock_guard<std::mutex> guard(m_callbacksMutex);
        const auto found = m_callbacks.find(channel);
        if (found != m_callbacks.end())
            callback = found->second;
    }
    if (callback)
        callback->onDataReceived(payload);
}

void Orbek50LowTransport::reinitCallbacks()
{
    const std::lock_guard<std::recursive_mutex> use(m_callbackUse);
    std::vector<ITransportDataCallback *> callbacks;
    {
        std::lock_guard<std::mutex> guard(m_callbacksMutex);
        for (const auto &entry : m_callbacks)
            if (entry.second)
                callbacks.push_back(entry.second);
    }
    for (ITransportDataCallback *callback : callbacks)
        callback->onTransportReinit();
}

void Orbek50LowTransport::lock()
{
    ++m_exchanges;
    m_queryMutex->lock();
}

void Orbek50LowTransport::unlock()
{
    m_queryMutex->unlock();
    --m_exchanges;
}

void Orbek50LowTransport::setSystemCallback(int channel, ITransportDataCallback *callback)
{
    {
        std::lock_guard<std::mutex> guard(m_callbacksMutex);
        // Taking a callback away (on close, from destructors) needs no memory.
        if (callback)
            m_callbacks[channel] = callback;
        else
            m_callbacks.erase(channel);
    }
    // A call of the callback taken away that was under way has ended once the use is free.
    if (!callback) {
        const std::lock_guard<std::recursive_mutex> use(m_callbackUse);
    }
}

void Orbek50LowTransport::onTransportDataReady(int channel, const std::vector<std::uint8_t> &data)
{
    if (!m_active)
        return;
    try {
        send(channel, data, -1);
    } catch (const TransportException &) {
        throw Utils::Exception(LIBRVK_ERROR_NO_CONNECTION, std::wstring());
    }
}

bool Orbek50LowTransport::reconnect(int pauseMs, int attempts)
{
    ++m_linkEvents;
    throwIfInterrupted();
    if (!m_port)
        return true;
    // The exchange lock before the send lock, as on every other path.
    Utils::Threading::ScopedMutex exchange(m_queryMutex);
    Utils::Threading::ScopedMutex sending(m_sendMutex);
    for (int attempt = 0; attempt < attempts; ++attempt) {
        // Past the exchange's deadline no further attempt is made.
        if (attempt > 0 && deadlinePassed())
            return false;
        m_port->close();
        pause(pauseMs);
        try {
            m_port->open();
            m_portTimeout = -1;
            return true;
        } catch (const std::exception &) {
        }
    }
    return false;
}

void Orbek50LowTransport::onReboot()
{
    ++m_linkEvents;
    if (!m_owner)
        return;
    MarkingTable table = m_owner->markingTable();
    table = MarkingTable();
    m_owner->setMarkingTable(table);
}

void Orbek50LowTransport::thread_routine()
{
    ++m_pollTurns;
    if (m_pollThread->isStopRequested() || !m_port || m_interrupted)
        return;
    // While an exchange runs, it reads the port itself (and hands unsolicited frames over).
    if (m_exchanges > 0)
        return;
    // Waiting for unsolicited data holds no lock, so a command exchange never waits for the
    // poll thread's window.
    if (!m_port->waitReadable(m_timings.pollWindowMs))
        return;
    if (!m_queryMutex->tryLock())
        return;
    try {
        if (m_port->waitReadable(0)) {
            std::vector<std::uint8_t> payload;
            bool isAck = false;
            int frameId = 0;
            int channel = 0;
            recv(std::vector<int>{-1}, payload, 0, isAck, frameId, channel, false);
        }
    } catch (const TransportException &e) {
        if (e.errorCode() == 8) {
            Logger::instance()->error(Transport::TAG, L"Сбой ID...");
        } else if (e.errorCode() == 9) {
            Logger::instance()->error(Transport::TAG, L"Соединение потеряно...");
            m_pollThread->requestStop();
            m_disconnected = true;
            ++m_linkEvents;
        }
    } catch (const std::exception &e) {
        Logger::instance()->error(Transport::TAG, L"Ошибка в потоке опроса ККТ (%ls)",
                                  Utils::Encodings::to_wchar(e.what(), Utils::Encodings::UTF8).c_str());
        m_pollThread->requestStop();
    }
    m_queryMutex->unlock();
}

}
