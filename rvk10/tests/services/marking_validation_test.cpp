// Marking-code validation: by the register's firmware (group 55h commands on the scripted
// device) and by the driver against the fiscal storage and a marking server on a loopback
// socket.
#include <chrono>
#include <condition_variable>
#include <gtest/gtest.h>
#include <mutex>
#include <thread>

#include "error_code_of.h"
#include "fake_orbek50_device.h"
#include "fs_exchange_stand_in.h"
#include "services/device_marking_impl.h"
#include "services/driver_marking_impl.h"
#include "transports/orbek50_app_transport.h"

using namespace Rvk10::FiscalPrinter::Orbek;
using namespace ServicesTest;
using Rvk10::Utils::TLV;

namespace {

const CmdBuf ServerBody = hex({0xA5, 0x5A, 0x01, 0x02, 0x03});

// The fiscal storage of a register that knows the marking commands: B1h checks (result 15,
// reason 0), B5h forms the request "REQ", B6h turns the server's body into result 5 and tag
// 2106, B2h answers 7.
Fields storageAnswers(const Request &request)
{
    // Requests on channel F succeed without fields; the scripted content below belongs to the
    // storage's commands.
    if (request.channel == 'F')
        return {};
    switch (request.command) {
    case 0xB1: return {hex({15, 0})};
    case 0xB5: return {bytes("REQ")};
    // The first byte is the result, 5; then 3A 08 is tag 0x083A = 2106, 01 00 its length and 04
    // its value. Another body gives a lone 0, so a result of 5 shows that the server's body
    // reached the storage unchanged.
    case 0xB6: return {request.fields[0] == ServerBody ? hex({5, 0x3A, 0x08, 0x01, 0x00, 0x04}) : hex({0})};
    case 0xB2: return {hex({7})};
    case 0xB3: return {};
    // A command outside the script fails, so an unexpected one does not pass as a success.
    default: throw FakeOrbek50Device::failure(LIBRVK_ERROR_NOT_SUPPORTED);
    }
}

// Short read and pause times keep the tests with a silent server brief. A retry count of 0 still
// means one attempt.
DriverMarkingImpl::ExchangeSettings quickExchange(int retryCount = 0)
{
    DriverMarkingImpl::ExchangeSettings settings;
    settings.retryCount = retryCount;
    settings.connectTimeoutMs = 2000;
    settings.readTimeoutMs = 300;
    settings.retryPauseMs = 10;
    return settings;
}

// Holds the outputs of a begin call. They start at 99, a value no script answers with, so a test
// can tell an output left alone from one set to 0.
struct MarkingCall {
    std::uint32_t validationResult = 99, offlineError = 99;
    // Turns a thrown error into its code, with 0 for success. The 17 and 22 passed here are looked
    // for again at the end of the storage's check request.
    int begin(IMarkingImpl &impl, bool wait, int timeoutMs, bool notSend = false, bool notForm = false)
    {
        return codeOf([&] {
            impl.beginValidation(1, bytes("0104600439931256215abcdefg"), wait, notSend, 17, 22,
                                 {TLV(2003, hex({1}))}, validationResult, offlineError, timeoutMs, notForm);
        });
    }
};

// The outputs of a status read, preset to 99 for the same reason.
struct Status {
    bool ready = false, sent = false;
    std::uint32_t onlineError = 99, onlineResult = 99;
    std::vector<TLV> tlvs;
    int read(IMarkingImpl &impl)
    {
        return codeOf([&] { impl.getValidationStatus(ready, sent, onlineError, onlineResult, tlvs); });
    }
};

}

TEST(MarkingValidation, PacketHeaderByteForByte)
{
    // The number is padded to 16 characters and the length 3 stands low byte first before the 14h.
    // The header differs from that of a keys update in its sixth byte, A2 instead of A1.
    const std::vector<unsigned char> expected{0xDD, 0x80, 0xCA, 0xA1, 0x82, 0xA2, 0x00, 0x01, '0', '0', '0', '0',
                                              '9', '9', '9', '9', '0', '7', '8', '9', '0', '1', '2', '3',
                                              0x03, 0x00, 0x14, 0x00, 0x00, 0x00, 'R', 'E', 'Q'};
    EXPECT_EQ(DriverMarkingImpl::formPacket(L"999907890123", bytes("REQ")), CmdBuf(expected)) << "12 characters: four 0 in front";
    const CmdBuf full = DriverMarkingImpl::formPacket(L"9999078900012345", CmdBuf());
    EXPECT_EQ(full.size(), 30u);
    EXPECT_EQ(full.mid(8, 16), bytes("9999078900012345"));
    // A body of 0x1234 bytes shows the order of the length's bytes: 34 at offset 24, 12 at offset
    // 25.
    const CmdBuf big = DriverMarkingImpl::formPacket(L"1", CmdBuf(std::vector<unsigned char>(0x1234, 7)));
    EXPECT_EQ(big[24], 0x34);
    EXPECT_EQ(big[25], 0x12);
}

TEST(MarkingValidation, ExchangeSettingsFromTheRegister)
{
    struct Case {
        const char *name;
        // An empty optional stands for a group that could not be read and is passed as a null
        // pointer.
        std::optional<Fields> group;
        int retries, connect, read, pause;
    };
    // The fields are retries, then connect, read and pause times in seconds: 2, 7, 9, 1 become 2
    // retries and 7000, 9000 and 1000 ms. With four fields the whole group is ignored, so the
    // retries stay 0 and not 3. A time of 0 keeps its default, while the retry count beside it is
    // still taken.
    const Case cases[] = {
        {"read failed", std::nullopt, 0, 5000, 5000, 300},
        {"four fields", Fields{bytes("3"), bytes("1"), bytes("2"), bytes("3")}, 0, 5000, 5000, 300},
        {"five fields", Fields{bytes("2"), bytes("7"), bytes("9"), bytes("1"), bytes("0")}, 2, 7000, 9000, 1000},
        {"zero seconds", Fields{bytes("1"), bytes("0"), bytes("0"), bytes("0"), bytes("0")}, 1, 5000, 5000, 300},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const DriverMarkingImpl::ExchangeSettings s = DriverMarkingImpl::exchangeSettingsOf(c.group ? &*c.group : nullptr);
        EXPECT_EQ(s.retryCount, c.retries);
        EXPECT_EQ(s.connectTimeoutMs, c.connect);
        EXPECT_EQ(s.readTimeoutMs, c.read);
        EXPECT_EQ(s.retryPauseMs, c.pause);
    }
}

TEST(MarkingValidation, DriverValidatesAgainstTheServer)
{
    FsExchangeStandIn server([](const FsExchangeStandIn::Message &) { return std::optional(ServerBody.buffer()); });
    FakeOrbek50Device device;
    device.handler = storageAnswers;
    // The server and the device are declared before the validation object that uses them, so they
    // outlive it.
    DriverMarkingImpl impl(&device, L"127.0.0.1", server.port(), L"9999078900012345", quickExchange());

    MarkingCall call;
    // Waits for the exchange, so the server's result is in when the status is read below.
    ASSERT_EQ(call.begin(impl, true, 5000), 0);
    EXPECT_EQ(call.validationResult, 15u);
    EXPECT_EQ(call.offlineError, 0u);
    // The states seen in these tests: 0 idle, 1 begun with waiting, 2 begun without waiting, 3 not
    // sent, 4 autonomous. State 1 lasts past the server's answer, until accept or cancel.
    EXPECT_EQ(impl.state(), 1u);
    Status status;
    ASSERT_EQ(status.read(impl), 0);
    EXPECT_TRUE(status.ready);
    EXPECT_TRUE(status.sent);
    EXPECT_EQ(status.onlineError, 0u);
    // The server's verdict by way of B6h, while validationResult above is the storage's own 15
    // from B1h.
    EXPECT_EQ(status.onlineResult, 5u);
    ASSERT_EQ(status.tlvs.size(), 1u);
    EXPECT_EQ(status.tlvs[0].tag(), 2106);

    ASSERT_EQ(server.messages().size(), 1u);
    const FsExchangeStandIn::Message message = server.messages()[0];
    EXPECT_EQ(CmdBuf(message), DriverMarkingImpl::formPacket(L"9999078900012345", bytes("REQ")));

    // Requests outside channel N are folded into 0x5530, which leaves the order of the storage's
    // commands readable: check, form the request, take in the answer.
    std::vector<int> commands;
    for (const Request &request : device.requests)
        commands.push_back(request.channel == 'N' ? request.command : 0x5530);
    EXPECT_EQ(commands, (std::vector<int>{0x5530, 0xB1, 0x5530, 0xB5, 0xB6}));
    // The B1h request carries the first argument of begin, the code's length and the code, and
    // ends with the 17 and 22 given by MarkingCall.
    const CmdBuf check = device.requests[1].fields[0];
    EXPECT_EQ(check[0], 1);
    EXPECT_EQ(check[1], 26) << "the code's length";
    EXPECT_EQ(check[check.size() - 2], 17);
    EXPECT_EQ(check[check.size() - 1], 22);

    // Accepting sends B2h with the single byte 1, returns the storage's 7 and brings the state
    // back to idle, ready for another code.
    std::uint32_t accepted = 0;
    ASSERT_EQ(codeOf([&] { impl.accept(accepted); }), 0);
    EXPECT_EQ(accepted, 7u);
    EXPECT_EQ(impl.state(), 0u);
    EXPECT_EQ(device.requests.back().fields[0], hex({1}));
}

TEST(MarkingValidation, DriverStatesAndFailures)
{
    FakeOrbek50Device device;
    device.handler = storageAnswers;
    {
        SCOPED_TRACE("no server address, not autonomous");
        DriverMarkingImpl impl(&device, L"", 0, L"1", quickExchange());
        MarkingCall call;
        EXPECT_EQ(call.begin(impl, true, 100), LIBRVK_ERROR_NO_CONNECTION_WITH_SERVER);
        EXPECT_TRUE(device.requests.empty()) << "nothing reaches the storage";
    }
    {
        SCOPED_TRACE("autonomous mode needs no server");
        // Item 1002 puts the register into autonomous mode. The device is shared by the blocks of
        // this test, so the item is removed at the end of this one; otherwise the next would start
        // in that mode as well.
        device.registration[1002] = hex({1});
        DriverMarkingImpl impl(&device, L"", 0, L"1", quickExchange());
        MarkingCall call;
        ASSERT_EQ(call.begin(impl, true, 100), 0);
        EXPECT_EQ(impl.state(), 4u);
        Status status;
        ASSERT_EQ(status.read(impl), 0);
        EXPECT_EQ(status.onlineResult, 15u) << "the storage's own result";
        EXPECT_EQ(call.begin(impl, true, 100), 0) << "a new code may follow in state 4";
        device.registration.clear();
    }
    {
        SCOPED_TRACE("not sent, then begun again");
        DriverMarkingImpl impl(&device, L"127.0.0.1", 1, L"1", quickExchange());
        MarkingCall call;
        std::uint32_t result = 0;
        std::wstring text;
        // With nothing begun there is nothing to accept. The same error code comes back for each
        // wrong state, so the text is compared too.
        EXPECT_EQ(codeOf([&] { impl.accept(result); }, &text), LIBRVK_ERROR_INVALID_STATE);
        EXPECT_EQ(text, L"Проверка КМ не была начата");
        // The last argument is notSend: the check is made but not passed to the server. The state
        // becomes 3, in which neither accept nor a new begin is allowed.
        ASSERT_EQ(call.begin(impl, true, 100, true), 0);
        EXPECT_EQ(impl.state(), 3u);
        EXPECT_EQ(codeOf([&] { impl.accept(result); }, &text), LIBRVK_ERROR_INVALID_STATE);
        EXPECT_EQ(text, L"Неверное состояние процесса проверки КМ");
        text.clear();
        MarkingCall again;
        // Calls beginValidation directly, because MarkingCall::begin returns the code without the
        // error's text.
        EXPECT_EQ(codeOf([&] {
                      std::uint32_t a = 0, b = 0;
                      impl.beginValidation(1, bytes("x"), true, false, 0, 0, {}, a, b, 100, false);
                  }, &text),
                  LIBRVK_ERROR_INVALID_STATE);
        EXPECT_EQ(text, L"Проверка КМ уже запущена");
        // Cancelling leads out of state 3 back to idle.
        impl.cancelValidation();
        EXPECT_EQ(impl.state(), 0u);
    }
    {
        SCOPED_TRACE("a short check answer");
        FakeOrbek50Device shortStorage;
        // The check answer needs two bytes, result and reason; one byte is refused as a bad
        // format.
        shortStorage.handler = [](const Request &r) { return r.command == 0xB1 ? Fields{hex({1})} : Fields{}; };
        DriverMarkingImpl impl(&shortStorage, L"127.0.0.1", 1, L"1", quickExchange());
        MarkingCall call;
        EXPECT_EQ(call.begin(impl, true, 100), LIBRVK_ERROR_FN_INVALID_FORMAT);
    }
}

TEST(MarkingValidation, DriverSendFailures)
{
    struct Case {
        const char *name;
        int retryCount;
        // Whether the server answers the n-th message.
        std::function<bool(int)> answers;
        int timeoutMs;
        int beginCode;
        // A failed exchange shows here, in the status read: begin itself returns 0 in each case.
        int statusCode;
        std::size_t messages;
    };
    // With two retries, messages 0 and 1 go unanswered and message 2 is answered, which makes
    // three. A count of -1 leaves no attempt at all, so the server sees nothing and yet the status
    // read reports no error.
    const Case cases[] = {
        {"server silent: the attempt fails", 0, [](int) { return false; }, 5000, 0, LIBRVK_ERROR_OFD_EXCHANGE, 1},
        {"two retries: three attempts", 2, [](int n) { return n == 2; }, 5000, 0, 0, 3},
        {"every attempt fails", 2, [](int) { return false; }, 5000, 0, LIBRVK_ERROR_OFD_EXCHANGE, 3},
        {"negative retry count sends nothing", -1, [](int) { return true; }, 5000, 0, 0, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        int n = 0;
        FsExchangeStandIn server([&](const FsExchangeStandIn::Message &) -> std::optional<FsExchangeStandIn::Message> {
            if (c.answers(n++))
                return ServerBody.buffer();
            return std::nullopt;
        });
        FakeOrbek50Device device;
        device.handler = storageAnswers;
        DriverMarkingImpl impl(&device, L"127.0.0.1", server.port(), L"1", quickExchange(c.retryCount));
        MarkingCall call;
        EXPECT_EQ(call.begin(impl, true, c.timeoutMs), c.beginCode);
        Status status;
        EXPECT_EQ(status.read(impl), c.statusCode);
        EXPECT_EQ(server.messages().size(), c.messages);
        // B6h may reach the storage only with a body from the server. The case of -1 retries has
        // status 0 but no body, hence the second condition below.
        bool passedToStorage = false;
        for (const Request &request : device.requests)
            passedToStorage = passedToStorage || (request.channel == 'N' && request.command == 0xB6);
        EXPECT_EQ(passedToStorage, c.statusCode == 0 && c.retryCount >= 0);
    }
}

TEST(MarkingValidation, DriverWaitEndsAtItsTimeout)
{
    // The server holds the message unanswered (its read waits out the exchange's read time).
    FsExchangeStandIn server([](const FsExchangeStandIn::Message &) {
        // The hold of 100 ms is longer than the 50 ms that begin waits, so the wait ends first.
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        return std::optional<FsExchangeStandIn::Message>();
    });
    FakeOrbek50Device device;
    device.handler = storageAnswers;
    DriverMarkingImpl::ExchangeSettings settings = quickExchange();
    // Far above the wait, so the time-out seen below is that of begin and not of the exchange.
    settings.readTimeoutMs = 5000;
    DriverMarkingImpl impl(&device, L"127.0.0.1", server.port(), L"1", settings);
    MarkingCall call;
    EXPECT_EQ(call.begin(impl, true, 50), LIBRVK_ERROR_MARK_CHECK_TIMEOUT_EXPIRED);
    // The time-out does not end the validation; it stays in state 1 until it is cancelled.
    EXPECT_EQ(impl.state(), 1u);
    impl.cancelValidation();
    EXPECT_EQ(impl.state(), 0u);
}

TEST(MarkingValidation, DriverWaitEndsWhileTheServerHoldsTheConnection)
{
    // The server keeps the message unanswered and its connection open until the test lets it
    // go (a safety net ends the hold after 10 s). The wait ends at its time-out all the same,
    // before the test lets the server go, and the exchange it gave up is not tried again.
    for (const int retryCount : {0, 2}) {
        SCOPED_TRACE(retryCount);
        std::mutex mutex;
        std::condition_variable changed;
        bool released = false;
        bool heldToTheEnd = false;
        FsExchangeStandIn server([&](const FsExchangeStandIn::Message &) {
            std::unique_lock<std::mutex> lock(mutex);
            // wait_for gives false when the 10 s passed without a release, which is the sign that
            // begin did not return on time. The flag is written under the mutex, as the test reads
            // it from its own thread.
            if (!changed.wait_for(lock, std::chrono::seconds(10), [&] { return released; }))
                heldToTheEnd = true;
            return std::optional<FsExchangeStandIn::Message>();
        });
        FakeOrbek50Device device;
        device.handler = storageAnswers;
        DriverMarkingImpl::ExchangeSettings settings = quickExchange(retryCount);
        // Longer than the server's 10 s hold, so the exchange's own read time cannot be what ends
        // the wait.
        settings.readTimeoutMs = 30000;
        DriverMarkingImpl impl(&device, L"127.0.0.1", server.port(), L"1", settings);
        MarkingCall call;
        EXPECT_EQ(call.begin(impl, true, 50), LIBRVK_ERROR_MARK_CHECK_TIMEOUT_EXPIRED);
        {
            // The release is set under the mutex so that the handler cannot miss it between its
            // check and its sleep.
            std::lock_guard<std::mutex> lock(mutex);
            EXPECT_FALSE(heldToTheEnd) << "the wait lasted until the server let the connection go";
            released = true;
        }
        // Frees the handler now; without this the server would hold its connection for the rest of
        // the 10 s.
        changed.notify_all();
        impl.cancelValidation();
        EXPECT_EQ(impl.state(), 0u);
        // At most one, not exactly one: the 50 ms may run out before the message gets to the
        // server. With two retries allowed, a second message would mean that the given-up exchange
        // was tried again.
        EXPECT_LE(server.messages().size(), 1u);
        EXPECT_LE(server.connections(), 1);
    }
}

TEST(MarkingValidation, QueuedRequestsShareOneConnectionAndStayInStep)
{
    // Answers longer than a header: a sender that left a body unread would take its bytes for
    // the next answer's header.
    FsExchangeStandIn server([](const FsExchangeStandIn::Message &) {
        return std::optional(FsExchangeStandIn::Message(45, 0xEE));
    });
    FakeOrbek50Device device;
    device.handler = storageAnswers;
    DriverMarkingImpl impl(&device, L"127.0.0.1", server.port(), L"1", quickExchange());
    // A begin without waiting gives state 2, and its status is ready at once. Each code can
    // therefore be accepted and the next begun while earlier requests may still be on their way to
    // the server.
    for (int i = 0; i < 3; ++i) {
        MarkingCall call;
        ASSERT_EQ(call.begin(impl, false, -1), 0);
        EXPECT_EQ(impl.state(), 2u);
        Status status;
        ASSERT_EQ(status.read(impl), 0);
        EXPECT_TRUE(status.ready);
        std::uint32_t result = 0;
        ASSERT_EQ(codeOf([&] { impl.accept(result); }), 0);
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // The sending goes on in the background, so the test polls until nothing is pending and gives
    // up after 10 s.
    while (!impl.checkValidationsReady() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_TRUE(impl.checkValidationsReady());
    EXPECT_EQ(server.messages().size(), 3u);
    EXPECT_EQ(server.connectionOfMessages(), (std::vector<int>{1, 1, 1})) << "one connection, no resets";
    impl.endValidations();
}

TEST(MarkingValidation, FirmwareValidation)
{
    FakeOrbek50Device device;
    // Fields are numbers written as text. 40h is the quick check, 45h the check with waiting, 41h
    // the status, 42h the acceptance and 51h the state of the marking server.
    device.handler = [](const Request &request) -> Fields {
        switch (request.command) {
        case 0x40: return {bytes("15"), bytes("0")};
        case 0x45: return {bytes("2"), bytes("0"), CmdBuf(), bytes("1")};
        case 0x41: return {bytes("1"), bytes("0"), bytes("3")};
        case 0x42: return {bytes("9")};
        case 0x51: return {bytes("1"), bytes("0"), bytes("120")};
        default: return {};
        }
    };
    DeviceMarkingImpl impl(&device);
    MarkingCall quick;
    // Not waiting, notSend and notForm each set one bit of the mode: 1 + 4 + 8 = 13. The begin
    // with waiting further down sets none and sends 0.
    ASSERT_EQ(quick.begin(impl, false, -1, true, true), 0);
    EXPECT_EQ(quick.validationResult, 15u);
    EXPECT_EQ(quick.offlineError, 0u);
    EXPECT_EQ(device.requests.back().command, 0x40);
    EXPECT_EQ(device.requests.back().fields[0], bytes("13")) << "bits 0, 2 and 3 of the mode";
    Status asked;
    ASSERT_EQ(asked.read(impl), 0);
    EXPECT_TRUE(asked.ready);
    EXPECT_EQ(asked.onlineResult, 3u);
    EXPECT_TRUE(asked.sent) << "no sent flag: sent when there was no online error";
    EXPECT_EQ(device.requests.back().command, 0x41);
    EXPECT_EQ(device.requests.back().flags, Rvk10::FiscalPrinter::Orbek::Orbek50AppTransport::QUERY_SHORT)
        << "the status is polled: a register still executing it cannot keep it for a long command's grace";

    MarkingCall waited;
    // Waiting uses one long command that gets the time-out of 5000 ms as its fourth field. Its
    // answer starts with error 2, so no validation result is stored.
    ASSERT_EQ(waited.begin(impl, true, 5000), 0);
    EXPECT_EQ(device.requests.back().command, 0x45);
    EXPECT_EQ(device.requests.back().fields[0], bytes("0"));
    EXPECT_EQ(device.requests.back().fields[3], bytes("5000"));
    EXPECT_EQ(waited.offlineError, 2u);
    EXPECT_EQ(waited.validationResult, 99u) << "left as it was";
    // The count is taken before the status read to show that no 41h follows: the 45h answer was
    // kept, with its error 2 and its last field 1 as the sent flag.
    const std::size_t before = device.requests.size();
    Status saved;
    ASSERT_EQ(saved.read(impl), 0);
    EXPECT_EQ(device.requests.size(), before) << "answered from the saved answer";
    EXPECT_TRUE(saved.ready);
    EXPECT_EQ(saved.onlineError, 2u);
    EXPECT_EQ(saved.onlineResult, 0u);
    EXPECT_TRUE(saved.sent);

    std::uint32_t accepted = 0;
    impl.accept(accepted);
    EXPECT_EQ(accepted, 9u);
    // The acceptance goes out as the text "1", where the driver's B2h carries a byte of value 1.
    EXPECT_EQ(device.requests.back().fields[0], bytes("1"));
    bool ready = false;
    std::uint32_t error = 99, time = 0;
    // The three fields of 51h are taken in order: ready, error and time, here 1, 0 and 120.
    impl.getMarkingServerStatus(ready, error, time);
    EXPECT_TRUE(ready);
    EXPECT_EQ(error, 0u);
    EXPECT_EQ(time, 120u);
}
