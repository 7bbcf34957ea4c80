#include "orbek25/orbek25_transport_30.h"

#include <algorithm>
#include <array>

#include "fiscal_printer/transport_exceptions.h"
#include "transports/abstract_port.h"
#include "transports/frame_dump.h"
#include "transports/transport_exception.h"
#include "utils/encodings.h"
#include "utils/logger.h"
#include "utils/mutex.h"
#include "utils/string_utils.h"
#include "utils/thread.h"
#include "utils/time_utils.h"

namespace Rvk10::FiscalPrinter::Orbek {

using Bytes = std::vector<std::uint8_t>;
using Utils::Threading::ScopedMutex;

namespace {

// Answer codes of the register.
enum : std::uint8_t {
    TASK_ADDED = 0xA1,
    TASK_RUNNING = 0xA2,
    TASK_DONE = 0xA3,
    TASK_DONE_MORE = 0xA4,
    TASK_ERROR = 0xA5,
    TASK_RESULT = 0xA6,
    TASK_RESULT_MORE = 0xA7,
    TASK_GONE = 0xA8,
    QUEUE_BUSY = 0xB1,
    QUEUE_STOPPED = 0xB2,
    TASK_UNKNOWN = 0xB3,
    ILLEGAL_VALUE = 0xB4,
};

// Host packets.
enum : std::uint8_t { ADD = 0xC1, ACK = 0xC2, REQ = 0xC3, ABORT = 0xC4 };

constexpr std::array<std::uint8_t, 256> makeCrcTable()
{
    std::array<std::uint8_t, 256> table{};
    for (int i = 0; i < 256; ++i) {
        std::uint8_t value = static_cast<std::uint8_t>(i);
        for (int bit = 0; bit < 8; ++bit)
            value = static_cast<std::uint8_t>((value & 0x80) ? (value << 1) ^ 0x31 : value << 1);
        table[static_cast<std::size_t>(i)] = value;
    }
    return table;
}

constexpr std::array<std::uint8_t, 256> CRC_TABLE = makeCrcTable();

int advance(int id)
{
    const int next = (id + 1) & 0xFF;
    return next > OrbekTransport30::LAST_ID ? 0 : next;
}

bool isAsyncTask(int taskId)
{
    return taskId == OrbekTransport30::ASYNC_TASK_A || taskId == OrbekTransport30::ASYNC_TASK_B;
}

bool isDone(std::uint8_t code)
{
    return code == TASK_DONE || code == TASK_DONE_MORE;
}

Bytes tail(const Bytes &bytes, std::size_t from)
{
    return from < bytes.size() ? Bytes(bytes.begin() + static_cast<std::ptrdiff_t>(from), bytes.end()) : Bytes();
}

// The bytes of a secret command that its dumps show.
constexpr std::size_t SECRET_VISIBLE = 2;

// The dump of a command sent: a secret one shows its first bytes only.
void dumpCommand(const Bytes &command, int flags)
{
    if (flags & OrbekTransport30::Secret)
        log_dmp_masked(Logger::Info, Transport::TAG, L"send", command.data(), command.size(), SECRET_VISIBLE);
    else
        log_dmp_info(Transport::TAG, L"send", command.data(), static_cast<int>(command.size()),
                     static_cast<int>(command.size()));
}

void dump(Logger::Level level, std::wstring_view title, const Bytes &bytes)
{
    const int size = static_cast<int>(bytes.size());
    switch (level) {
    case Logger::Debug: log_dmp_debug(Transport::TAG, title, bytes.data(), size, size); break;
    case Logger::Info: log_dmp_info(Transport::TAG, title, bytes.data(), size, size); break;
    default: log_dmp_error(Transport::TAG, title, bytes.data(), size, size); break;
    }
}

// The dump of a sent payload; the access password of an add never reaches the log, nor the
// password of a secret command (secret: the add carries one).
void dumpSent(int transportId, const Bytes &payload, bool secret)
{
    if (!Logger::instance()->isEnabled(Logger::Debug, Transport::TAG))
        return;
    std::wstring text = Utils::StringUtils::format(L"send transport (%02X) ", transportId);
    if (!payload.empty() && payload[0] == ADD && payload.size() >= 5) {
        text += lutHexString(payload.data(), 3) + L"** ** ";
        const std::size_t shown = secret ? std::min(payload.size() - 5, SECRET_VISIBLE) : payload.size() - 5;
        text += lutHexString(payload.data() + 5, static_cast<int>(shown));
        for (std::size_t i = 5 + shown; i < payload.size(); ++i)
            text += L"** ";
    } else {
        text += lutHexString(payload.data(), static_cast<int>(payload.size()));
    }
    text += Utils::StringUtils::format(L"(%d bytes)", static_cast<int>(payload.size()));
    Logger::instance()->debug(Transport::TAG, L"%ls", text.c_str());
}

}

// The state of one query.
struct OrbekTransport30::Exchange {
    enum State { AddSent, ReqSent, AbortSentKeepAnswer, AbortSentAddAgain };

    Bytes command;
    int flags = 0;
    int timeout = 0;
    int taskId = 0;
    State state = AddSent;
    Bytes held;
    std::uint64_t deadline = 0;
    std::uint64_t overallDeadline = 0;
    bool deadlineOff = false;
    int timeouts = 0;
    int errorAnswers = 0;
    int readTimeout = 0;
    int receivedTransportId = 0;

    bool throwOnError() const { return !(flags & NoThrow); }
};

OrbekTransport30::OrbekTransport30(const Settings &settings, const Orbek25Timings &timings)
    : m_thread(Utils::Threading::Thread::create(this, "P25POLL")),
      m_queryMutex(Utils::Threading::Mutex::create()),
      m_idMutex(Utils::Threading::Mutex::create()),
      m_settings(settings),
      m_timings(timings)
{
}

OrbekTransport30::~OrbekTransport30()
{
    m_active = false;
    m_thread->stop();
}

std::uint8_t OrbekTransport30::crc(const std::uint8_t *data, std::size_t size)
{
    std::uint8_t value = 0xFF;
    for (std::size_t i = 0; i < size; ++i)
        value = CRC_TABLE[value ^ data[i]];
    return value;
}

Bytes OrbekTransport30::mask(const Bytes &body)
{
    Bytes escaped;
    escaped.reserve(body.size() + 8);
    for (std::uint8_t byte : body) {
        if (byte == ESCAPE || byte == START) {
            escaped.push_back(ESCAPE);
            escaped.push_back(byte == ESCAPE ? 0xED : 0xEE);
        } else {
            escaped.push_back(byte);
        }
    }
    return escaped;
}

Bytes OrbekTransport30::frame(int transportId, const Bytes &payload)
{
    if (payload.size() > MAX_PAYLOAD)
        throw PacketOverflowException(static_cast<int>(payload.size()), static_cast<int>(MAX_PAYLOAD));
    Bytes body;
    body.reserve(payload.size() + 2);
    body.push_back(static_cast<std::uint8_t>(transportId));
    body.insert(body.end(), payload.begin(), payload.end());
    body.push_back(crc(body.data(), body.size()));
    Bytes bytes{START, static_cast<std::uint8_t>(payload.size() & 0x7F), static_cast<std::uint8_t>(payload.size() >> 7)};
    const Bytes escaped = mask(body);
    bytes.insert(bytes.end(), escaped.begin(), escaped.end());
    return bytes;
}

std::uint8_t OrbekTransport30::addFlagByte(int flags)
{
    std::uint8_t byte = 0;
    if (!(flags & NoResult) || (flags & AddFlagBits01))
        byte |= 0x01;
    if (flags & AddFlagBits01)
        byte |= 0x02;
    if (flags & AddFlagBit2)
        byte |= 0x04;
    return byte;
}

Bytes OrbekTransport30::passwordBytes(const std::string &password)
{
    // Only the last four digits travel; a text that is not a number counts as 0.
    const bool number = !password.empty() && std::all_of(password.begin(), password.end(), [](char c) { return c >= '0' && c <= '9'; });
    std::string digits = number ? password : std::string("0");
    if (digits.size() < 4)
        digits.insert(0, 4 - digits.size(), '0');
    digits = digits.substr(digits.size() - 4);
    auto nibble = [&](std::size_t i) { return static_cast<std::uint8_t>(digits[i] - '0'); };
    return {static_cast<std::uint8_t>(nibble(0) << 4 | nibble(1)), static_cast<std::uint8_t>(nibble(2) << 4 | nibble(3))};
}

int OrbekTransport30::nextTaskID()
{
    ScopedMutex lock(m_idMutex);
    m_taskIdCounter = static_cast<std::uint8_t>(advance(m_taskIdCounter));
    return m_taskIdCounter;
}

int OrbekTransport30::nextTransportID()
{
    ScopedMutex lock(m_idMutex);
    int id = advance(m_transportIdCounter);
    const int awaitedAsync = m_asyncRequestTransportId;
    if ((awaitedAsync >= 0 && id == awaitedAsync) || id == m_currentTransportId)
        id = advance(id);
    m_transportIdCounter = static_cast<std::uint8_t>(id);
    return id;
}

Ports::AbstractPort &OrbekTransport30::requirePort()
{
    if (!port())
        throw ConnectionLostException();
    return *port();
}

int OrbekTransport30::write(const Bytes &payload, bool secret)
{
    const int id = nextTransportID();
    dumpSent(id, payload, secret);
    const Bytes bytes = frame(id, payload);
    Ports::AbstractPort &link = requirePort();
    // An add carries the access password: the port writes no dump of its frame.
    struct QuietWrite {
        Ports::AbstractPort &port;
        explicit QuietWrite(Ports::AbstractPort &link, bool quiet) : port(link) { port.setQuiet(quiet); }
        ~QuietWrite() { port.setQuiet(false); }
    } quiet(link, !payload.empty() && payload[0] == ADD);
    if (link.write(bytes.data(), bytes.size()) >= 0)
        return id;
    link.close();
    if (!m_settings.AutoReconnect) {
        Logger::instance()->info(Transport::TAG, L"Автоматическое восстановление связи запрещено...");
        throw ConnectionLostException();
    }
    Utils::TimeUtils::msleep(m_timings.reconnectPauseMs);
    try {
        link.open();
    } catch (...) {
        throw ReopenPortException();
    }
    link.write(bytes.data(), bytes.size());
    return id;
}

std::uint8_t OrbekTransport30::readByte()
{
    Ports::AbstractPort &link = requirePort();
    std::uint8_t byte = 0;
    if (link.read(&byte, 1) != 1)
        throw TransportException(0);
    if (byte == START)
        throw TransportException(3);
    if (byte != ESCAPE)
        return byte;
    if (link.read(&byte, 1) != 1)
        throw TransportException(0);
    if (byte == 0xED)
        return ESCAPE;
    if (byte == 0xEE)
        return START;
    throw TransportException(3);
}

Bytes OrbekTransport30::read(int timeoutMs, int &transportId, std::uint64_t until)
{
    Ports::AbstractPort &link = requirePort();
    link.setWaitTimeouts(std::min(timeoutMs, 100), 100, 0);
    const std::uint64_t start = Utils::TimeUtils::tickCount();
    for (;;) {
        if (Utils::TimeUtils::tickCount() - start >= static_cast<std::uint64_t>(std::max(timeoutMs, 0)))
            throw TransportException(0);
        std::uint8_t byte = 0;
        const int got = link.read(&byte, 1);
        if (got < 0)
            throw TransportException(1);
        if (got == 1 && byte == START)
            break;
    }
    const std::uint64_t frameStart = Utils::TimeUtils::tickCount();
    link.setWaitTimeouts(m_timings.frameByteMs, 100, 0);
    std::uint8_t length[2] = {0, 0};
    if (link.read(length, 2) < 2)
        throw TransportException(0);
    const std::size_t size = static_cast<std::size_t>((length[0] & 0x7F) | (length[1] << 7));
    // The whole frame, not each byte, has its time.
    std::uint64_t frameUntil = frameStart + static_cast<std::uint64_t>(std::max(m_timings.frameByteMs, 0)) +
                               static_cast<std::uint64_t>(FRAME_MS_PER_BYTE) * size;
    if (until != 0)
        frameUntil = std::min(frameUntil, until);
    std::uint8_t id = 0;
    if (link.read(&id, 1) != 1)
        throw TransportException(0);
    Bytes body{id};
    body.reserve(size + 2);
    for (std::size_t i = 0; i <= size; ++i) {
        body.push_back(readByte());
        if (i < size && Utils::TimeUtils::tickCount() >= frameUntil) {
            Logger::instance()->error(Transport::TAG, L"Пакет не получен целиком вовремя");
            throw TransportException(0);
        }
    }
    const std::uint8_t received = body.back();
    body.pop_back();
    if (crc(body.data(), body.size()) != received) {
        Logger::instance()->error(Transport::TAG, L"Несовпадение CRC");
        throw TransportException(2);
    }
    if (size == 0) {
        dump(Logger::Error, L"Пакет поврежден - ", body);
        throw TransportException(4);
    }
    transportId = id;
    body.erase(body.begin());
    dump(Logger::Debug, Utils::StringUtils::format(L"recv transport (%02X)", transportId), body);
    return body;
}

int OrbekTransport30::sendAdd(const Bytes &command, int taskId, int flags)
{
    ScopedMutex lock(m_idMutex);
    Bytes packet{ADD, addFlagByte(flags), static_cast<std::uint8_t>(taskId & 0xFF)};
    const Bytes password = passwordBytes(accessPassword());
    packet.insert(packet.end(), password.begin(), password.end());
    packet.insert(packet.end(), command.begin(), command.end());
    return write(packet, (flags & Secret) != 0);
}

int OrbekTransport30::sendReq(int taskId)
{
    ScopedMutex lock(m_idMutex);
    return write({REQ, static_cast<std::uint8_t>(taskId & 0xFF)});
}

int OrbekTransport30::sendAck(int taskId)
{
    ScopedMutex lock(m_idMutex);
    return write({ACK, static_cast<std::uint8_t>(taskId & 0xFF)});
}

int OrbekTransport30::sendAbort()
{
    ScopedMutex lock(m_idMutex);
    return write({ABORT});
}

bool OrbekTransport30::processResult(int commandCode, const Bytes &answer)
{
    if (answer.size() < 2)
        return false;
    dump(Logger::Info, L"recv", answer);
    bool success = false;
    std::size_t position = 1;
    switch (commandCode) {
    case 0x3F: success = answer[0] == 0x44; break;
    case 0x45: success = !(answer[1] & 0x08); break;
    case 0x4D: success = answer[0] == 0x4D; break;
    case 0x74:
    case 0xEF: success = answer[0] == 0x4C; break;
    case 0xA5:
        success = answer[0] == 0;
        position = answer[0] == 0x55 ? 1 : 0;
        break;
    default: success = answer[1] == 0; break;
    }
    if (success) {
        m_lastError = 0;
        return true;
    }
    unsigned error = answer[position];
    if (error >= 0xF6 && position + 1 < answer.size())
        error += static_cast<unsigned>(answer[position + 1]) * 256;
    m_lastError = error;
    return true;
}

Bytes OrbekTransport30::processAnswer(const Bytes &answer, bool throwOnError)
{
    if (m_lastError != 0 && throwOnError)
        throw ProtocolException(static_cast<int>(m_lastError.load()));
    return answer;
}

bool OrbekTransport30::processAsyncData(const Bytes &data, int ackTaskId)
{
    if (data.empty() || data[0] != TUNNEL_DATA)
        return false;
    if (ackTaskId >= 1)
        sendAck(ackTaskId);
    dump(Logger::Info, L"recv", data);
    ITransportDataCallback *callback = m_callback;
    if (!callback)
        return true;
    if (data.size() >= 2) {
        callback->onDataReceived(tail(data, 1));
        rearmAsyncTask();
    }
    return true;
}

int OrbekTransport30::rearmAsyncTask()
{
    m_asyncTaskId = m_asyncTaskId == ASYNC_TASK_A ? ASYNC_TASK_B : ASYNC_TASK_A;
    return sendAdd({}, m_asyncTaskId, AddFlagBit2 | AddFlagBits01);
}

int OrbekTransport30::reinitWaitAsync(bool force)
{
    if (m_callback.load() || force)
        return rearmAsyncTask();
    return -1;
}

void OrbekTransport30::startThreadIfNeeded()
{
    if (m_callback.load() && m_thread->isStopped() && m_active) {
        m_lastAsyncRequest = Utils::TimeUtils::tickCount();
        m_thread->start(m_timings.pollPauseMs, -1);
    }
}

bool OrbekTransport30::isReaderRunning() const
{
    return !m_thread->isStopped();
}

void OrbekTransport30::restartReader(int flags)
{
    if (flags & Restart)
        startThreadIfNeeded();
}

void OrbekTransport30::reset()
{
    sendAck(ASYNC_TASK_A);
    sendAck(ASYNC_TASK_B);
    sendAbort();
}

void OrbekTransport30::open()
{
    Transport::open();
    activate();
}

void OrbekTransport30::close()
{
    deactivate();
    Transport::close();
}

void OrbekTransport30::activate()
{
    m_active = true;
    reset();
    if (m_callback.load()) {
        startThreadIfNeeded();
        rearmAsyncTask();
    }
}

void OrbekTransport30::deactivate()
{
    m_active = false;
    m_thread->stop();
}

Bytes OrbekTransport30::query(const Bytes &command, int timeout, int flags)
{
    ScopedMutex lock(m_queryMutex);
    try {
        return runQuery(command, timeout, flags);
    } catch (const TransportException &) {
        m_reinitPending = true;
        throw NoAnswerException();
    } catch (const NoAnswerException &) {
        m_reinitPending = true;
        throw;
    } catch (const ConnectionLostException &) {
        m_reinitPending = true;
        throw;
    } catch (const ReopenPortException &) {
        m_reinitPending = true;
        throw;
    }
}

void OrbekTransport30::sendRequest(Exchange &x, const wchar_t *line)
{
    Logger::instance()->info(Transport::TAG, line, x.receivedTransportId, m_currentTransportId.load(), x.taskId);
    m_currentTransportId = sendReq(x.taskId);
    x.state = Exchange::ReqSent;
}

Bytes OrbekTransport30::runQuery(const Bytes &command, int timeout, int flags)
{
    Exchange x;
    x.command = command;
    x.flags = flags;
    x.timeout = timeout < 1 ? m_timings.defaultAnswerMs : timeout;
    x.readTimeout = x.timeout;
    m_currentTransportId = -1;
    if (!(flags & WaitOnly)) {
        dumpCommand(command, flags);
        x.taskId = nextTaskID();
        m_currentTransportId = sendAdd(command, x.taskId, flags);
    }
    const std::uint64_t start = Utils::TimeUtils::tickCount();
    x.deadline = start + static_cast<std::uint64_t>(x.timeout);
    x.overallDeadline = start + static_cast<std::uint64_t>(x.timeout) * static_cast<std::uint64_t>(std::max(m_timings.overallTimeouts, 1));
    for (;;) {
        Bytes answer;
        try {
            const std::uint64_t now = Utils::TimeUtils::tickCount();
            if (now > x.overallDeadline) {
                if (flags & WaitOnly)
                    return {};
                Logger::instance()->error(Transport::TAG, L"Превышено общее время ожидания ответа (task = %02X)", x.taskId);
                throw NoAnswerException();
            }
            if (!x.deadlineOff && now > x.deadline) {
                x.deadlineOff = true;
                throw TransportException(0);
            }
            int transportId = 0;
            // A command's frames end with its overall time too; a frame that begins in one of
            // the reader's short polls (WaitOnly) has the frame's own time only.
            const Bytes packet = read(x.readTimeout, transportId, (flags & WaitOnly) ? 0 : x.overallDeadline);
            x.receivedTransportId = transportId;
            const int awaitedAsync = m_asyncRequestTransportId;
            const bool fromAsync = awaitedAsync >= 0 && transportId == awaitedAsync;
            if (transportId != UNSOLICITED_ID && transportId != m_currentTransportId && !fromAsync)
                continue;
            if ((flags & Restart) && m_reinitPending) {
                m_reinitPending = false;
                if (ITransportDataCallback *callback = m_callback) {
                    restartReader(flags);
                    callback->onTransportReinit();
                }
            }
            bool done = false;
            if (transportId == UNSOLICITED_ID)
                done = onUnsolicited(x, packet, answer);
            else if (fromAsync)
                done = onAsyncAnswer(x, packet);
            else
                done = onAnswer(x, packet, answer);
            if (done)
                return answer;
        } catch (const TransportException &e) {
            // Sends inside the handling throw on out of the query (as "no answer").
            if (onTransportError(x, e.errorCode()))
                return {};
        }
    }
}

bool OrbekTransport30::onUnsolicited(Exchange &x, const Bytes &packet, Bytes &answer)
{
    restartReader(x.flags);
    if (packet.size() < 2)
        return false;
    const std::uint8_t code = packet[0];
    const int taskId = packet[1];
    const Bytes rest = tail(packet, 2);
    if (isAsyncTask(taskId) && processAsyncData(rest, taskId)) {
        if (x.flags & WaitOnly)
            return true;
        x.readTimeout += m_timings.tunnelExtraMs;
        return false;
    }
    if (x.command.empty())
        return false;
    if (taskId != x.taskId) {
        if (code == TASK_RESULT_MORE) {
            m_currentTransportId = sendReq(x.taskId);
            x.state = Exchange::ReqSent;
        }
        return false;
    }
    return takeResult(x, rest, code == TASK_RESULT_MORE, L"send req #1 %02X %02X %02X", answer);
}

bool OrbekTransport30::takeResult(Exchange &x, const Bytes &result, bool more, const wchar_t *reqLine, Bytes &answer)
{
    if (!processResult(x.command.empty() ? 0 : x.command[0], result)) {
        sendRequest(x, reqLine);
        return false;
    }
    if (more) {
        x.held = result;
        m_currentTransportId = sendAbort();
        x.state = Exchange::AbortSentKeepAnswer;
        return false;
    }
    m_currentTransportId = sendAck(x.taskId);
    answer = processAnswer(result, x.throwOnError());
    return true;
}

bool OrbekTransport30::onAsyncAnswer(Exchange &x, const Bytes &packet)
{
    const std::uint8_t code = packet[0];
    if (isDone(code)) {
        if (packet.size() == 1)
            Logger::instance()->error(Transport::TAG, L"Неожиданный пустой ответ (tid = %d, atid = %d, rtid = %d)",
                                      m_currentTransportId.load(), x.receivedTransportId, m_asyncRequestTransportId.load());
        else if (processAsyncData(tail(packet, 1), m_asyncTaskId))
            m_asyncRequestTransportId = -1;
    } else if (code == TASK_GONE) {
        m_asyncRequestTransportId = -1;
    } else if (code == TASK_UNKNOWN) {
        if (m_callback.load())
            rearmAsyncTask();
        m_asyncRequestTransportId = -1;
        return (x.flags & WaitOnly) != 0;
    }
    return false;
}

bool OrbekTransport30::onAnswer(Exchange &x, const Bytes &packet, Bytes &answer)
{
    const std::uint8_t code = packet[0];
    const bool forThisTask = packet.size() > 1 && packet[1] == x.taskId;
    if (code == TASK_ERROR && packet.size() > 1 && isAsyncTask(packet[1]))
        Logger::instance()->error(Transport::TAG, L"Очередь остановлена из-за ошибки асинхронного пакета");
    const Bytes rest = tail(packet, 1);
    switch (x.state) {
    case Exchange::AddSent:
        switch (code) {
        case TASK_ADDED:
        case TASK_RUNNING: return (x.flags & NoResult) != 0;
        case TASK_DONE:
        case TASK_DONE_MORE:
            if (packet.size() == 1) {
                Logger::instance()->error(Transport::TAG, L"Неожиданный пустой ответ (tid = %02X, atid = %02X, rtid = %02X)",
                                          m_currentTransportId.load(), x.receivedTransportId, m_asyncRequestTransportId.load());
                return false;
            }
            restartReader(x.flags);
            return takeResult(x, rest, code == TASK_DONE_MORE, L"send req #2 %02X %02X %02X", answer);
        case TASK_ERROR:
            if (!forThisTask) {
                m_currentTransportId = sendAbort();
                x.state = Exchange::AbortSentAddAgain;
            } else {
                sendRequest(x, L"send req #3 %02X %02X %02X");
            }
            return false;
        case QUEUE_BUSY:
            Utils::TimeUtils::msleep(m_timings.busyPauseMs);
            m_currentTransportId = sendAdd(x.command, x.taskId, x.flags);
            return false;
        case QUEUE_STOPPED:
            m_currentTransportId = sendAbort();
            x.state = Exchange::AbortSentAddAgain;
            return false;
        case ILLEGAL_VALUE:
            Logger::instance()->error(Transport::TAG, L"Illegal value in add (tid = %02X, flags = %X)", x.taskId, x.flags);
            return false;
        default: return false;
        }
    case Exchange::ReqSent:
        switch (code) {
        case TASK_ADDED:
        case TASK_RUNNING: x.state = Exchange::AddSent; return false;
        case TASK_DONE:
        case TASK_DONE_MORE:
            if (packet.size() == 1) {
                Logger::instance()->error(Transport::TAG, L"Неожиданный пустой ответ (tid = %d, atid = %d, rtid = %d)",
                                          m_currentTransportId.load(), x.receivedTransportId, m_asyncRequestTransportId.load());
                return false;
            }
            restartReader(x.flags);
            if (rest[0] == TUNNEL_DATA) {
                processAsyncData(rest, m_asyncTaskId);
                return false;
            }
            if (!processResult(x.command.empty() ? 0 : x.command[0], rest)) {
                sendRequest(x, L"send req #4 %02X %02X %02X");
                return false;
            }
            m_currentTransportId = code == TASK_DONE_MORE ? sendAbort() : sendAck(x.taskId);
            answer = processAnswer(rest, x.throwOnError());
            return true;
        case TASK_ERROR:
            if (!forThisTask) {
                m_currentTransportId = sendAbort();
                x.state = Exchange::AbortSentAddAgain;
            } else if (x.errorAnswers == 3) {
                m_currentTransportId = sendAbort();
                m_reinitPending = true;
                throw NoAnswerException();
            } else {
                sendRequest(x, L"send req #5 %02X %02X %02X");
                ++x.errorAnswers;
            }
            return false;
        case TASK_UNKNOWN:
            m_currentTransportId = sendAdd(x.command, x.taskId, x.flags);
            x.state = Exchange::AddSent;
            return false;
        case ILLEGAL_VALUE:
            Logger::instance()->error(Transport::TAG, L"Illegal value in req (tid = %02X)", x.taskId);
            return false;
        default: return false;
        }
    case Exchange::AbortSentKeepAnswer:
        if (code == TASK_RUNNING) {
            answer = processAnswer(x.held, x.throwOnError());
            return true;
        }
        if (code == TASK_DONE) {
            if (m_callback.load())
                rearmAsyncTask();
            restartReader(x.flags);
            answer = processAnswer(x.held, x.throwOnError());
            return true;
        }
        return false;
    case Exchange::AbortSentAddAgain:
        if (code == TASK_RUNNING) {
            Utils::TimeUtils::msleep(m_timings.busyPauseMs);
            m_currentTransportId = sendAbort();
        } else if (code == TASK_DONE) {
            if (m_callback.load())
                rearmAsyncTask();
            m_currentTransportId = sendAdd(x.command, x.taskId, x.flags);
            x.state = Exchange::AddSent;
        }
        return false;
    }
    return false;
}

bool OrbekTransport30::onTransportError(Exchange &x, int code)
{
    if (x.flags & WaitOnly)
        return true;
    switch (code) {
    case 2:
    case 3:
    case 4: sendRequest(x, L"send req #7 %02X %02X %02X"); break;
    case 1:
        reconnect();
        sendRequest(x, L"send req #8 %02X %02X %02X");
        break;
    case 0:
        if (x.timeouts == 3)
            reconnect();
        if (x.timeouts >= 6) {
            m_reinitPending = true;
            throw NoAnswerException();
        }
        sendRequest(x, L"send req #6 %02X %02X %02X");
        ++x.timeouts;
        break;
    default: break;
    }
    return false;
}

void OrbekTransport30::reconnect()
{
    Ports::AbstractPort &link = requirePort();
    if (!m_settings.AutoReconnect) {
        Logger::instance()->info(Transport::TAG, L"Возможен разрыв связи, но автоматическое восстановление связи запрещено...");
        link.close();
        m_reinitPending = true;
        throw ConnectionLostException();
    }
    Logger::instance()->error(Transport::TAG, L"Возможен разрыв связи. Переподключаемся...");
    link.close();
    Utils::TimeUtils::msleep(m_timings.reconnectPauseMs);
    try {
        link.open();
    } catch (...) {
        m_reinitPending = true;
        throw ReopenPortException();
    }
}

void OrbekTransport30::thread_routine()
{
    ScopedMutex lock(m_queryMutex);
    if (m_thread->isStopRequested() || !m_callback.load())
        return;
    try {
        const std::uint64_t now = Utils::TimeUtils::tickCount();
        if (now - m_lastAsyncRequest > static_cast<std::uint64_t>(m_timings.asyncRequestMs) && m_asyncTaskId != -1) {
            m_lastAsyncRequest = now;
            Logger::instance()->info(Transport::TAG, L"send req async");
            m_asyncRequestTransportId = sendReq(m_asyncTaskId);
        }
        query({}, m_timings.pollWindowMs, WaitOnly);
    } catch (const std::exception &e) {
        Logger::instance()->error(Transport::TAG, L"Ошибка в потоке опроса ККТ [%ls]", Utils::Encodings::utf8_to_wstr(e.what()).c_str());
        m_reinitPending = true;
        m_thread->requestStop();
    }
}

void OrbekTransport30::onTransportDataReady(int channel, const Bytes &data)
{
    if (channel != TUNNEL_CHANNEL)
        return;
    Bytes command{TUNNEL_DATA};
    command.insert(command.end(), data.begin(), data.end());
    dump(Logger::Info, L"send", command);
    try {
        sendAdd(command, nextTaskID(), NoResult);
    } catch (const TransportException &) {
        throw NoAnswerException();
    }
}

}
