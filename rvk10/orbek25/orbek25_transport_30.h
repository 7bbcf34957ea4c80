#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "fiscal_printer/settings.h"
#include "fiscal_printer/transport.h"
#include "orbek25/orbek25_timings.h"
#include "transports/transport_data_callback.h"
#include "transports/transport_data_listener.h"
#include "utils/routine.h"

namespace Rvk10::Utils::Threading {
class Mutex;
class Thread;
}

namespace Rvk10::FiscalPrinter::Orbek {

// The link of a protocol 2.x register. Every command travels as a task of the register's
// task queue: the host adds it (C1h), and acknowledges (C2h), requests (C3h) or aborts (C4h)
// according to the register's answer codes (A1h-A8h, B1h-B4h). A waiting task of its own
// (ids DEh and DFh alternately) lets the register hand over the network tunnel's incoming
// traffic; the reader thread "P25POLL" polls for it while no command runs.
//
// Frame (both ways): FEh, L & 7Fh, L >> 7, then the escaped body: transport id, payload of L
// bytes, CRC-8 (polynomial 31h, initial FFh) of the id and the payload. In the body FDh is
// sent as FDh EDh and FEh as FDh EEh.
//
// Read failures are TransportException codes: 0 nothing (complete) in time, 1 a port read
// error while a frame start is awaited, 2 a CRC mismatch, 3 a bad escape, 4 an empty payload.
class OrbekTransport30 : public Transport, public Utils::Threading::Routine, public OnTransportDataListener {
public:
    static constexpr std::uint8_t START = 0xFE;
    static constexpr std::uint8_t ESCAPE = 0xFD;
    static constexpr int UNSOLICITED_ID = 0xF0;
    static constexpr int LAST_ID = 220;
    static constexpr int ASYNC_TASK_A = 0xDE;
    static constexpr int ASYNC_TASK_B = 0xDF;
    static constexpr int TUNNEL_CHANNEL = 0xC4;
    static constexpr std::uint8_t TUNNEL_DATA = 0xDA;
    // The largest payload whose length bytes stay clear of FDh and FEh.
    static constexpr std::size_t MAX_PAYLOAD = 0x7E7F;
    // The time a received frame may take for each byte of its length (a serial line down to
    // 1200 baud passes a byte in less).
    static constexpr int FRAME_MS_PER_BYTE = 10;

    // Query flags.
    enum : int {
        NoThrow = 0x01,
        NoResult = 0x02,
        WaitOnly = 0x04,
        AddFlagBit2 = 0x08,
        AddFlagBits01 = 0x20,
        Restart = 0x80,
        // The command carries a password or a buyer's personal data after its first two bytes:
        // the dumps show those two only.
        Secret = 0x10,
    };

    explicit OrbekTransport30(const Settings &settings, const Orbek25Timings &timings = Orbek25Timings());
    // Stops and joins the reader thread before anything it uses goes.
    ~OrbekTransport30() override;

    void open() override;
    void close() override;
    std::vector<unsigned char> query(const std::vector<unsigned char> &command, int timeout, int flags) override;
    int lastError() const override { return static_cast<int>(m_lastError.load()); }
    void reset() override;
    virtual void activate();
    virtual void deactivate();

    void thread_routine() override;
    void onTransportDataReady(int channel, const std::vector<std::uint8_t> &data) override;

    void setEthernetOverDriver(ITransportDataCallback *callback) { m_callback = callback; }
    bool needAsyncData() const { return m_callback.load() != nullptr; }
    void needReinit() { m_reinitPending = true; }
    bool isReinitPending() const { return m_reinitPending; }
    int reinitWaitAsync(bool force);
    void startThreadIfNeeded();
    bool isReaderRunning() const;

    // The CRC-8 of the frame body (polynomial 31h, initial FFh, no reflection, no final XOR).
    static std::uint8_t crc(const std::uint8_t *data, std::size_t size);
    static std::vector<std::uint8_t> mask(const std::vector<std::uint8_t> &body);
    // The whole frame of a payload with a transport id, start byte included.
    static std::vector<std::uint8_t> frame(int transportId, const std::vector<std::uint8_t> &payload);
    // The add packet's flag byte for query flags.
    static std::uint8_t addFlagByte(int flags);
    // The access password's last four decimal digits as two packed-decimal bytes.
    static std::vector<std::uint8_t> passwordBytes(const std::string &password);

    int nextTaskID();
    int nextTransportID();
    // Writes one frame; secret: the payload is an add whose command carries a password.
    int write(const std::vector<std::uint8_t> &payload, bool secret = false);
    std::uint8_t readByte();
    // Reads one frame whose start byte comes within timeoutMs. The rest of the frame must have
    // come within the frame's own time (frameByteMs, plus FRAME_MS_PER_BYTE for each byte of its
    // length) and, when `until` (a tick count) is not 0, by then: a register that drips the
    // bytes of a frame cannot hold the reader.
    std::vector<std::uint8_t> read(int timeoutMs, int &transportId, std::uint64_t until = 0);
    int sendAdd(const std::vector<std::uint8_t> &command, int taskId, int flags);
    int sendReq(int taskId);
    int sendAck(int taskId);
    int sendAbort();

    bool processResult(int commandCode, const std::vector<std::uint8_t> &answer);
    std::vector<std::uint8_t> processAnswer(const std::vector<std::uint8_t> &answer, bool throwOnError);
    bool processAsyncData(const std::vector<std::uint8_t> &data, int ackTaskId);

private:
    struct Exchange;

    std::vector<std::uint8_t> runQuery(const std::vector<std::uint8_t> &command, int timeout, int flags);
    bool onUnsolicited(Exchange &x, const std::vector<std::uint8_t> &packet, std::vector<std::uint8_t> &answer);
    bool onAsyncAnswer(Exchange &x, const std::vector<std::uint8_t> &packet);
    bool onAnswer(Exchange &x, const std::vector<std::uint8_t> &packet, std::vector<std::uint8_t> &answer);
    bool onTransportError(Exchange &x, int code);
    // A task's result: re-requested when unreadable, held behind an abort when more follows,
    // else acknowledged and returned.
    bool takeResult(Exchange &x, const std::vector<std::uint8_t> &result, bool more, const wchar_t *reqLine,
                    std::vector<std::uint8_t> &answer);
    void sendRequest(Exchange &x, const wchar_t *line);
    void reconnect();
    void restartReader(int flags);
    int rearmAsyncTask();
    Ports::AbstractPort &requirePort();

    std::atomic<unsigned> m_lastError{0};
    std::uint8_t m_transportIdCounter = 0xDD;
    std::uint8_t m_taskIdCounter = 0xDD;
    std::atomic<int> m_asyncTaskId{-1};
    std::atomic<int> m_asyncRequestTransportId{-1};
    std::atomic<int> m_currentTransportId{-1};
    std::atomic<ITransportDataCallback *> m_callback{nullptr};
    std::unique_ptr<Utils::Threading::Thread> m_thread;
    std::unique_ptr<Utils::Threading::Mutex> m_queryMutex;
    std::unique_ptr<Utils::Threading::Mutex> m_idMutex;
    std::atomic<std::uint64_t> m_lastAsyncRequest{0};
    std::atomic<bool> m_reinitPending{false};
    Settings m_settings;
    Orbek25Timings m_timings;
    std::atomic<bool> m_active{false};
};

}
