// The protocol 2.x task exchange against a scripted register: answer codes and their states,
// device errors, retries, time-outs and reconnects, the tunnel's waiting task, the reader
// thread and its end with the transport.
#include <atomic>
#include <condition_variable>
#include <future>
#include <gtest/gtest.h>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

#include "fiscal_printer/settings.h"
#include "fiscal_printer/transport_exceptions.h"
#include "orbek25/orbek25_transport_30.h"
#include "p2x_register.h"
#include "transports/transport_exception.h"

using Rvk10::FiscalPrinter::ConnectionLostException;
using Rvk10::FiscalPrinter::NoAnswerException;
using Rvk10::FiscalPrinter::ProtocolException;
using Rvk10::FiscalPrinter::Settings;
using Rvk10::FiscalPrinter::Orbek::ITransportDataCallback;
using Rvk10::FiscalPrinter::Orbek::OrbekTransport30;
using P2x::Bytes;
using P2x::hex;
using Step = P2x::Register::Step;
using Reply = P2x::Register::Reply;

namespace {

// Packet id of the frames that the register sends on its own, as opposed to the answers to a
// packet of the host, scripted with -1.
constexpr int F0 = 0xF0;


// Records what the transport hands to the tunnel. The calls may come from the transport's reader
// thread, so the list is guarded by the mutex and the counter is atomic.
struct Tunnel : ITransportDataCallback {
    std::mutex mutex;
    std::vector<Bytes> received;
    std::atomic<int> reinits{0};
    void onDataReceived(const Bytes &payload) override
    {
        std::lock_guard<std::mutex> guard(mutex);
        received.push_back(payload);
    }
    void onTransportReinit() override { ++reinits; }
};

using P2x::Link;

// One command through the queue: the register's script, what the host must send, and the
// outcome (an answer, or a device error code).
struct ExchangeCase {
    // The sent list is the full sequence of payloads expected, acks and aborts included. When
    // protocolError is set the query must throw, and answer is not looked at.
    const char *name;
    Bytes command;
    int flags;
    std::vector<Step> script;
    std::vector<Bytes> sent;
    Bytes answer;
    int protocolError = 0;  // the ProtocolException code expected, 0: none
    int lastError = 0;
};

Step answer(const char *payload) { return P2x::Register::answer(payload); }
Step answers(std::vector<Reply> replies) { return P2x::Register::answerAll(std::move(replies)); }
// The payload is a valid result, but the false flag breaks its frame, so the host must not take
// it.
Step answersBroken() { return P2x::Register::answerAll({{-1, hex("A3 55 00"), false}}); }

TEST(Orbek25Exchange, AnswerCodesLeadThroughTheQueue)
{
    // The host sends C1h to add a task, C2h to ack, C3h to ask again and C4h to abort. An add
    // holds flags, task id, two password bytes and the command. An error in the result is raised
    // only after the ack, so the register can let go of the task; with flag 01h the answer is
    // returned and the code stays in lastError. F7h takes the next byte as its high half: F7 01
    // becomes 01F7h. Without a result asked, the flags byte is 00 and no ack follows.
    const ExchangeCase cases[] = {
        {"result announced later without a transport id",
         hex("11"), 0,
         {answers({{-1, hex("A1")}, {F0, hex("A6 00 55 00 01")}})},
         {hex("C1 01 00 00 00 11"), hex("C2 00")},
         hex("55 00 01")},
        {"device error raised after the ack",
         hex("11"), 0,
         {answer("A3 55 7E")},
         {hex("C1 01 00 00 00 11"), hex("C2 00")},
         {}, 0x7E, 0x7E},
        {"device error kept with flag 01h",
         hex("11"), OrbekTransport30::NoThrow,
         {answer("A3 55 7E")},
         {hex("C1 01 00 00 00 11"), hex("C2 00")},
         hex("55 7E"), 0, 0x7E},
        {"an extended error code takes the next byte",
         hex("11"), OrbekTransport30::NoThrow,
         {answer("A3 55 F7 01")},
         {hex("C1 01 00 00 00 11"), hex("C2 00")},
         hex("55 F7 01"), 0, 0x01F7},
        {"status query succeeds on 44h",
         hex("3F"), 0,
         {answer("A3 44 00 12")},
         {hex("C1 01 00 00 00 3F"), hex("C2 00")},
         hex("44 00 12")},
        {"queue busy: the same task is added again",
         hex("11"), 0,
         {answer("B1"), answer("A3 55 00")},
         {hex("C1 01 00 00 00 11"), hex("C1 01 00 00 00 11"), hex("C2 00")},
         hex("55 00")},
        {"queue stopped: abort, repeated while running, then added again",
         hex("11"), 0,
         {answer("B2"), answer("A2"), answer("A3"), answer("A3 55 00")},
         {hex("C1 01 00 00 00 11"), hex("C4"), hex("C4"), hex("C1 01 00 00 00 11"), hex("C2 00")},
         hex("55 00")},
        {"result with more: held until the abort is answered",
         hex("11"), 0,
         {answer("A4 55 00 09"), answer("A2")},
         {hex("C1 01 00 00 00 11"), hex("C4")},
         hex("55 00 09")},
        {"no result asked: the add's acceptance ends the query",
         hex("47 01"), OrbekTransport30::NoResult,
         {answer("A1")},
         {hex("C1 00 00 00 00 47 01")},
         {}},
        {"a broken frame is answered with a req",
         hex("11"), 0,
         {answersBroken(), answer("A3 55 00")},
         {hex("C1 01 00 00 00 11"), hex("C3 00"), hex("C2 00")},
         hex("55 00")},
        {"task error: req, then the result",
         hex("11"), 0,
         {answer("A5 00"), answer("A3 55 00")},
         {hex("C1 01 00 00 00 11"), hex("C3 00"), hex("C2 00")},
         hex("55 00")},
        {"task unknown after a req: added again",
         hex("11"), 0,
         {answer("A5 00"), answer("B3"), answer("A3 55 00")},
         {hex("C1 01 00 00 00 11"), hex("C3 00"), hex("C1 01 00 00 00 11"), hex("C2 00")},
         hex("55 00")},
    };
    for (const ExchangeCase &c : cases) {
        SCOPED_TRACE(c.name);
        Link link;
        link.device->script(c.script);
        // Stays empty when the query throws, which is how an answer with no bytes is told from no
        // answer at all.
        std::optional<Bytes> result;
        try {
            result = link.transport->query(c.command, 2000, c.flags);
        } catch (const ProtocolException &e) {
            EXPECT_EQ(c.protocolError, e.errorCode());
        }
        // Catches both mistakes: an expected error that was not raised, and an answer that was
        // expected but did not come.
        EXPECT_EQ(c.protocolError == 0, result.has_value());
        if (result) {
            EXPECT_EQ(c.answer, *result);
        }
        EXPECT_EQ(c.sent, link.device->payloads());
        // Checked after throwing and returning alike, since the code is kept in either case.
        EXPECT_EQ(c.lastError, link.transport->lastError());
    }
}

TEST(Orbek25Exchange, ReaddedTaskKeepsItsTaskIdAndTakesANewTransportId)
{
    Link link;
    link.device->script({answer("B1"), answer("A3 55 00")});
    link.transport->query(hex("11"), 2000, 0);
    const auto packets = link.device->packets();
    ASSERT_EQ(3u, packets.size());
    // Equal payloads mean the same task id, so the register sees one task added twice and not two
    // tasks. The packet ids differ, which keeps a late answer to the first add apart from the
    // second.
    EXPECT_EQ(packets[0].payload, packets[1].payload);
    EXPECT_NE(packets[0].id, packets[1].id);
    // The next query takes the next task id.
    link.device->script({answer("A3 55 00")});
    link.transport->query(hex("11"), 2000, 0);
    // The third byte, 01, is the next task id. The index is 3 because the first query sent two
    // adds and an ack.
    EXPECT_EQ(hex("C1 01 01 00 00 11"), link.device->payloads().at(3));
}

TEST(Orbek25Exchange, RepeatedTaskErrorEndsInNoAnswer)
{
    Link link;
    // The first answer meets the add and the next four meet the reqs; the fifth task error ends
    // the attempts with an abort.
    link.device->script({answer("A5 00"), answer("A5 00"), answer("A5 00"), answer("A5 00"), answer("A5 00")});
    EXPECT_THROW(link.transport->query(hex("11"), 2000, 0), NoAnswerException);
    const std::vector<Bytes> sent = {hex("C1 01 00 00 00 11"), hex("C3 00"), hex("C3 00"), hex("C3 00"), hex("C3 00"), hex("C4")};
    EXPECT_EQ(sent, link.device->payloads());
    // The queue's state is unknown after giving up, so the transport remembers that it has to be
    // set up again.
    EXPECT_TRUE(link.transport->isReinitPending());
}

// How often a silent register is asked, and how the query ends. connectionLost selects both the
// exception and whether the port is closed afterwards.
struct SilentCase {
    const char *name;
    bool autoReconnect;
    int reqs;
    bool connectionLost;
};

TEST(Orbek25Exchange, SilentRegisterIsAskedSixTimesThenGivenUp)
{
    // The add and three reqs make four time-outs. At the fourth the transport either reconnects
    // and asks three more times, or, if that is not allowed, gives the connection up.
    const SilentCase cases[] = {
        {"reconnecting at the fourth time-out", true, 6, false},
        {"no reconnecting allowed", false, 3, true},
    };
    for (const SilentCase &c : cases) {
        SCOPED_TRACE(c.name);
        Link link(c.autoReconnect);
        if (c.connectionLost)
            EXPECT_THROW(link.transport->query(hex("11"), 40, 0), ConnectionLostException);
        else
            EXPECT_THROW(link.transport->query(hex("11"), 40, 0), NoAnswerException);
        const std::vector<Bytes> sent = link.device->payloads();
        // Payload 0 is the add, so the total is one more than the reqs and the loop below starts
        // at 1.
        ASSERT_EQ(static_cast<std::size_t>(c.reqs) + 1, sent.size());
        for (std::size_t i = 1; i < sent.size(); ++i)
            EXPECT_EQ(hex("C3 00"), sent[i]);
        EXPECT_EQ(!c.connectionLost, link.port->isOpened());
        EXPECT_TRUE(link.transport->isReinitPending());
    }
}

// A register that keeps reporting its queue busy cannot hold a command for ever.
TEST(Orbek25Exchange, EndlessBusyRegisterEndsInNoAnswer)
{
    Link link;
    // Far more busy answers than the command may use up, so it has to be stopped by the
    // transport's own limit.
    std::vector<Step> busy(100000, answer("B1"));
    link.device->script(busy);
    EXPECT_THROW(link.transport->query(hex("11"), 20, 0), NoAnswerException);
}

namespace {

// A register that answers every packet with a frame of the longest length it can announce and
// then drips the frame's bytes, one every few milliseconds, for ever. Closing it ends the drip.
class DrippingPort : public Rvk10::Ports::AbstractPort {
public:
    explicit DrippingPort(Bytes head) : AbstractPort(LIBRVK_PORT_TCPIP), m_head(std::move(head)) {}

    int subtype() const override { return 2; }
    void open() override { m_open = true; }
    void close() override
    {
        {
            // The flag changes under the lock that the waiting read holds while testing it;
            // otherwise the wake-up could fall between the test and the wait and be missed.
            std::lock_guard<std::mutex> guard(m_mutex);
            m_open = false;
        }
        m_wake.notify_all();
    }
    bool isOpened() const override { return m_open; }
    bool isWithIntegrityControl() const override { return true; }
    void applyWaitTimeouts() override {}
    void purge(bool) override {}
    // The bytes are dropped and reported as sent. The drip does not depend on them.
    int write(const unsigned char *, std::size_t size) override { return m_open ? static_cast<int>(size) : -1; }
    int read(unsigned char *buffer, std::size_t size) override
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        // The wait sets the pace of the drip and watches for the close at once: it yields true
        // only when the port has been closed, and the read then fails.
        if (m_wake.wait_for(lock, std::chrono::milliseconds(2), [&] { return !m_open; }))
            return -1;
        std::size_t n = 0;
        // The frame's head is delivered as fast as it is asked for, up to the size of the buffer.
        for (; n < size && m_next < m_head.size(); ++n)
            buffer[n] = m_head[m_next++];
        // Once the head is used up, each read yields one zero byte, so no single read ever times
        // out.
        if (n == 0)
            buffer[n++] = 0x00;
        return static_cast<int>(n);
    }

private:
    Bytes m_head;
    std::size_t m_next = 0;
    // Atomic because isOpened and write look at it without taking the lock.
    std::atomic<bool> m_open{false};
    std::mutex m_mutex;
    std::condition_variable m_wake;
};

}

// The bytes of a frame that come one by one, each in time, cannot hold a command past its
// overall time: 32767 bytes a few milliseconds apart would take minutes.
TEST(Orbek25Exchange, DrippingFrameEndsInNoAnswer)
{
    // After FEh comes the length, low seven bits first: 7Fh + FFh * 128 = 127 + 32640 = 32767. The
    // last byte is the packet id, which makes the frame either an answer or one that the register
    // sends on its own.
    const struct {
        const char *name;
        Bytes head;
    } cases[] = {
        {"an answer to the command", hex("FE 7F FF 01")},
        {"an unsolicited frame", hex("FE 7F FF F0")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        OrbekTransport30 transport(Settings(), P2x::fastTimings());
        auto *port = new DrippingPort(c.head);
        transport.setPort(port);
        port->open();
        // The query runs on another thread so that the test can notice if it hangs; its exception
        // is passed back as a value and examined here.
        auto running = std::async(std::launch::async, [&]() -> std::exception_ptr {
            try {
                transport.query(hex("11"), 50, 0);
            } catch (...) {
                return std::current_exception();
            }
            return nullptr;
        });
        // The whole frame would need at least 32767 * 2 ms, about 65 seconds, so a query that
        // waits for its end is still running after 30.
        if (running.wait_for(std::chrono::seconds(30)) != std::future_status::ready) {
            ADD_FAILURE() << "the query did not end";
            // Makes the pending read fail, which lets the query end; without it the get below
            // would block for good.
            port->close();
        }
        const std::exception_ptr failure = running.get();
        // Rethrowing a null exception pointer is undefined, so the test has to stop here if the
        // query succeeded.
        ASSERT_TRUE(failure) << "the query must fail";
        EXPECT_THROW(std::rethrow_exception(failure), NoAnswerException);
    }
}

TEST(Orbek25Exchange, TunnelDataDuringACommandGoesToTheTunnel)
{
    Tunnel tunnel;
    Link link;
    link.transport->setEthernetOverDriver(&tunnel);
    link.device->script({P2x::Register::silent()});
    link.transport->reinitWaitAsync(false);  // armed as DEh
    // Each step answers one packet of the host: the add of the command brings its acceptance and
    // tunnel data for DEh, the ack of DEh gets nothing, the tunnel task armed again as DFh brings
    // the command's result, and the final ack gets nothing.
    link.device->script({answers({{-1, hex("A1")}, {F0, hex("A6 DE DA 01 02 03")}}),
                         P2x::Register::silent(),
                         answers({{F0, hex("A6 00 55 00")}}),
                         P2x::Register::silent()});
    EXPECT_EQ(hex("55 00"), link.transport->query(hex("11"), 2000, 0));
    // The tunnel's task is acked and armed again under the other id, DFh, while the command is
    // still waiting for its result.
    const std::vector<Bytes> sent = {hex("C1 07 DE 00 00"), hex("C1 01 00 00 00 11"), hex("C2 DE"),
                                     hex("C1 07 DF 00 00"), hex("C2 00")};
    EXPECT_EQ(sent, link.device->payloads());
    std::lock_guard<std::mutex> guard(tunnel.mutex);
    // The leading DAh marks the tunnel's channel and is removed before the data is handed over.
    EXPECT_EQ(std::vector<Bytes>{hex("01 02 03")}, tunnel.received);
}

TEST(Orbek25Exchange, ResetAndTunnelOutput)
{
    Link link;
    link.transport->reset();
    // Channel 5 is not the tunnel's, so this data is dropped and leaves no packet in the list
    // below.
    link.transport->onTransportDataReady(5, hex("01 02"));
    link.transport->onTransportDataReady(OrbekTransport30::TUNNEL_CHANNEL, hex("01 02"));
    // The reset acks both tunnel tasks and then aborts. Tunnel output is an add with flags 00, so
    // nobody waits for its result.
    const std::vector<Bytes> sent = {hex("C2 DE"), hex("C2 DF"), hex("C4"), hex("C1 00 00 00 00 DA 01 02")};
    EXPECT_EQ(sent, link.device->payloads());
    for (const P2x::Packet &packet : link.device->packets())
        EXPECT_NE(-1, packet.id) << "each in a frame of its own";
}

TEST(Orbek25Exchange, ReaderPassesSendNothingWithoutAnArmedTunnel)
{
    Tunnel tunnel;
    Link link;
    // One pass of the reader, run on the test's own thread: first without a tunnel, then with one
    // whose task was never armed. Neither may send anything.
    link.transport->thread_routine();
    link.transport->setEthernetOverDriver(&tunnel);
    link.transport->thread_routine();
    EXPECT_TRUE(link.device->payloads().empty());
}

TEST(Orbek25Exchange, ReaderThreadCarriesTunnelDataAndEndsWithTheTransport)
{
    // Declared before the link, so it is destroyed after the transport whose reader thread calls
    // it.
    auto tunnel = std::make_unique<Tunnel>();
    Link link;
    link.transport->setEthernetOverDriver(tunnel.get());
    // Three silent steps take the packets of the reset; the fourth meets the arming of DEh and
    // brings the tunnel data that the reader has to pick up.
    link.device->script({P2x::Register::silent(), P2x::Register::silent(), P2x::Register::silent(),
                         answers({{F0, hex("A6 DE DA 07")}})});
    link.transport->open();  // acks DEh and DFh, abort, then arms DEh and starts the reader
    EXPECT_TRUE(link.transport->isReaderRunning());
    // Reset (3 packets), the armed task, then the reader's ack of DEh and the task re-armed.
    for (int i = 0; i < 1000 && link.device->payloads().size() < 6; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    const std::vector<Bytes> sent = {hex("C2 DE"), hex("C2 DF"), hex("C4"), hex("C1 07 DE 00 00"), hex("C2 DE"), hex("C1 07 DF 00 00")};
    EXPECT_EQ(sent, link.device->payloads());
    {
        std::lock_guard<std::mutex> guard(tunnel->mutex);
        EXPECT_EQ(std::vector<Bytes>{hex("07")}, tunnel->received);
    }
    // A command still runs between the reader's passes.
    link.device->script({answer("A3 55 00")});
    EXPECT_EQ(hex("55 00"), link.transport->query(hex("11"), 2000, OrbekTransport30::Restart));
    // Destroyed while its reader runs: the thread is stopped and joined first.
    link.transport.reset();
}

TEST(Orbek25Exchange, CloseStopsTheReader)
{
    Tunnel tunnel;
    Link link;
    link.transport->setEthernetOverDriver(&tunnel);
    link.transport->open();
    EXPECT_TRUE(link.transport->isReaderRunning());
    // The close returns only once the reader is no longer running, so both checks can follow
    // directly without waiting.
    link.transport->close();
    EXPECT_FALSE(link.transport->isReaderRunning());
    EXPECT_FALSE(link.port->isOpened());
}

}
