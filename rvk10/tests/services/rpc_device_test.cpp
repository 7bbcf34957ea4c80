// The device that runs its methods on a remote driver server, against a server on a loopback
// socket: the handshake, requests with their pings and reconnections, files, the server's
// information and mappings, and the whole path from the C interface.
#include <atomic>
#include <fstream>
#include <gtest/gtest.h>
#include <json/value.h>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "closed_while_opening.h"
#include "decimal_comma_locale.h"
#include "error_code_of.h"
#include "private_folder.h"
#include "librvk10.h"
#include "rpc_stand_in.h"
#include "services/remote_method_names.h"
#include "services/rpc_detector.h"
#include "services/rpc_fiscal_printer.h"
#include "test_handle.h"
#include "transports/tcp_port.h"
#include "utils/bool_property.h"
#include "utils/integer_property.h"
#include "utils/json_utils.h"
#include "utils/os_utils.h"
#include "utils/properties.h"
#include "utils/property.h"
#include "utils/string_property.h"

using namespace Rvk10::FiscalPrinter::Remote;
using namespace ServicesTest;
namespace Utils = Rvk10::Utils;

namespace {

// Twenty non-zero bytes, so that a header carrying this id cannot be taken for one with the twenty
// zero bytes that a CONNECT carries. replyTo stamps it on the replies it builds, and the tests
// expect it back in the headers sent after the handshake.
const WireBytes ServerDeviceId{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20};

// The result of the parse is not looked at: a payload that is no JSON shows up as failed
// expectations on the fields the test reads from the value.
Json::Value jsonOf(const RpcSeen &packet)
{
    Json::Value root;
    Utils::JsonUtils::parse(packet.json, root);
    return root;
}

// Gives an empty string for a packet that is no request, so handlers can compare the method
// without looking at the type first: a PING or a CONNECT matches no method name.
std::string methodOf(const RpcSeen &packet)
{
    return packet.type == PT_REQUEST ? jsonOf(packet)["m"].asString() : std::string();
}

// A reply takes the id of the packet it answers, because the device pairs the two by id. A test
// that needs a reply under another id builds it here and then overwrites `id`, as the stray answer
// of the handshake test and the late response of the pong test do.
RpcReply replyTo(const RpcSeen &packet, int type, WireBytes payload = {})
{
    RpcReply reply;
    reply.id = packet.id;
    reply.type = type;
    reply.payload = std::move(payload);
    reply.deviceId = ServerDeviceId;
    return reply;
}

// CONNECT OK to every CONNECT, an empty success to every request the test does not answer.
std::vector<RpcReply> plainServer(const RpcSeen &packet)
{
    if (packet.type == PT_CONNECT)
        return {replyTo(packet, PT_CONNECT_OK)};
    if (packet.type == PT_REQUEST)
        return {replyTo(packet, PT_RESPONSE, rpcResponse(0, ""))};
    if (packet.type == PT_PING)
        return {replyTo(packet, PT_PONG)};
    // An empty list sends nothing. A GET REQUEST RESULT ends up here too, so a test that expects
    // one has to answer it before falling back to this server.
    return {};
}

// `connectionTimeout` bounds the handshake, and the busy and silent cases lower it to end soon.
// The password is a text found nowhere else, so that the log can be searched for it.
// RemoteFilesPath is the one folder whose files the device may send, and the file tests put their
// pictures there.
Rvk10::FiscalPrinter::Settings rpcSettings(const char *address = "127.0.0.1", int connectionTimeout = 3000)
{
    Rvk10::FiscalPrinter::Settings settings;
    settings.RemoteServerAddr = Utils::Encodings::to_wchar(address, Utils::Encodings::UTF8);
    settings.RemoteServerConnectionTimeout = connectionTimeout;
    settings.AccessPassword = L"Rpc-Dump-8841";
    settings.RemoteFilesPath = Utils::Encodings::to_wchar(privateFolder() + "rpc_files", Utils::Encodings::UTF8);
    return settings;
}

// Short waits that keep the silent-server cases quick. The request limit of 20000 ms is far above
// what those cases take, so they end by their unanswered pings and not by the limit; the test of
// the limit itself lowers it to 400.
RPCTimings quickTimings()
{
    RPCTimings timings;
    timings.requestReadMs = 40;
    timings.busyPauseMs = 10;
    timings.channelTimeoutMs = 2000;
    timings.requestLimitMs = 20000;
    return timings;
}

// A device connected to the stand-in on its own port, as the detector would hand it over.
struct RpcBench {
    // Port 0 lets the system pick a free port, so benches do not get in each other's way. The real
    // number is known once the server listens, which is why open() asks server.port() for it.
    explicit RpcBench(RpcStandIn::Handler handler, int connectionTimeout = 3000)
        : server("127.0.0.1", 0, std::move(handler)), device(nullptr, rpcSettings("127.0.0.1", connectionTimeout))
    {
        device.setTimings(quickTimings());
        device.setReconnectPause(10);
    }
    // Opens the device on a new port, or on `port` (which it takes); the code of its init.
    int open(Rvk10::Ports::TcpPort *port = nullptr)
    {
        // The port is a raw pointer because init takes it over; neither the bench nor the caller
        // deletes it. A caller passes its own port when it needs to steer it later, as the test of
        // the reconnect pause does.
        if (!port)
            port = Rvk10::Ports::TcpPort::create(false, Rvk10::Ports::TcpPort::TAG);
        port->setHost(L"127.0.0.1");
        port->setPort(server.port());
        port->open();
        // The port has to be connected before init, since the device runs its handshake on it
        // straight away. An error of the handshake comes back as its code, and 0 means the device
        // is open.
        return codeOf([&] { device.init(0, port, nullptr, nullptr); });
    }
    // Copies the packets of one type in the order they arrived. The result is a snapshot: packets
    // that come later are not in it, so tests call this again after each further request.
    std::vector<RpcSeen> of(int type) const
    {
        std::vector<RpcSeen> packets;
        for (const RpcSeen &packet : server.seen())
            if (packet.type == type)
                packets.push_back(packet);
        return packets;
    }
    // The server is declared before the device and so is destroyed after it: the device can still
    // finish with its connection while the other end exists. Swapping the two lines would also
    // swap their construction.
    RpcStandIn server;
    RPCFiscalPrinter device;
};

// Holds the three parameter lists of a call. The tests push properties made with new into `input`,
// and the device fills `output`; the destructor resets both, also when a failed ASSERT leaves the
// test early. `user` is not reset, as no test here puts anything in it.
struct ParametersGuard {
    ~ParametersGuard()
    {
        input.reset();
        output.reset();
    }
    Utils::Properties input, output, user;
};

}

TEST(RpcDevice, RemoteMethodNames)
{
    // The regular names split at capitals and get the prefix, with a run of capitals kept as one
    // word: initMGM gives librvk_init_mgm. The others have names of their own that no such rule
    // gives: queryDeviceData is librvk_query_data, without "device", and beginNonFiscalDocument
    // keeps "nonfiscal" in one word. A new operation with an irregular name deserves a row here.
    const std::pair<const char *, const char *> names[] = {
        {"beep", "librvk_beep"},
        {"printPictureByNumber", "librvk_print_picture_by_number"},
        {"initMGM", "librvk_init_mgm"},
        {"execDriverScriptByID", "librvk_exec_driver_script_by_id"},
        {"writeUniversalCountersSettings", "librvk_write_universal_counters_settings"},
        {"queryDeviceData", "librvk_query_data"},
        {"queryFNData", "librvk_fn_query_data"},
        {"poweroff", "librvk_device_poweroff"},
        {"reboot", "librvk_device_reboot"},
        {"beginNonFiscalDocument", "librvk_begin_nonfiscal_document"},
        {"uploadPicture", "librvk_upload_picture_from_file"},
        {"readSettingRaw", "librvk_read_device_setting_raw"},
        {"removeBTPairedDevices", "librvk_bluetooth_remove_paired_devices"},
        {"getLastDocumentJournal", "librvk_get_last_closed_document"},
        {"updateFnmKeys", "librvk_update_fnm_keys"},
    };
    for (const auto &[operation, method] : names)
        EXPECT_EQ(remoteMethodName(operation), method) << operation;
}

TEST(RpcDevice, HandshakeOutcomes)
{
    // One row is one opening of a fresh device. `code` and `description` are what init must fail
    // with, or 0 and an empty text. `connects` is the number of CONNECT packets the server must
    // have seen; -1 leaves it unchecked, because how many retries fit before the deadline depends
    // on timing.
    struct Case {
        const char *name;
        int connectionTimeout;
        // The answer to the n-th CONNECT (0-based).
        std::function<std::vector<RpcReply>(const RpcSeen &, int)> connectAnswer;
        int code;
        std::wstring description;
        int connects;
    };
    // Builds {"e": {"c": 3, "d": text}}, the same "e" document that carries the result of a
    // method. The code 3 and the text must reach the caller unchanged. The 1 after a key is the
    // key's length, and the -1 after the text tells libbson to measure it up to its terminating
    // zero.
    const WireBytes errorDocument = bsonDocument([](bson_t *document) {
        bson_t error;
        bson_append_document_begin(document, "e", 1, &error);
        bson_append_int32(&error, "c", 1, 3);
        bson_append_utf8(&error, "d", 1, "Порт занят", -1);
        bson_append_document_end(document, &error);
    });
    // In the first row n is 0 and 1 for the busy answers and 2 for the accepted one, hence three
    // CONNECTs. The bytes 5, 0, 0, 0, 0 are an empty BSON document, a little-endian length of 5
    // and the closing zero: it is well formed but has no "e", so the device has no code to pass on
    // and reports an exchange error.
    const Case cases[] = {
        {"busy twice, then accepted", 3000,
         [](const RpcSeen &p, int n) { return std::vector<RpcReply>{replyTo(p, n < 2 ? PT_DEVICE_BUSY : PT_CONNECT_OK)}; },
         0, L"", 3},
        {"an answer of another id first", 3000,
         [](const RpcSeen &p, int) {
             // The stray answer says INVALID VERSION, which ends the handshake when it comes under
             // the right id. With the id moved by one the device has to pass over it and wait for
             // the CONNECT OK behind it, still on the same single CONNECT.
             RpcReply stray = replyTo(p, PT_INVALID_VERSION);
             stray.id = p.id + 1;
             return std::vector<RpcReply>{stray, replyTo(p, PT_CONNECT_OK)};
         },
         0, L"", 1},
        {"invalid version", 3000, [](const RpcSeen &p, int) { return std::vector<RpcReply>{replyTo(p, PT_INVALID_VERSION)}; },
         LIBRVK_ERROR_RCP_SERVER_VERSION, L"", 1},
        {"busy until the deadline", 300, [](const RpcSeen &p, int) { return std::vector<RpcReply>{replyTo(p, PT_DEVICE_BUSY)}; },
         LIBRVK_ERROR_RCP_SERVER_BUSY, L"", -1},
        {"connect error", 3000,
         [&](const RpcSeen &p, int) { return std::vector<RpcReply>{replyTo(p, PT_CONNECT_ERROR, errorDocument)}; }, 3,
         L"Порт занят", 1},
        {"connect error without a code", 3000,
         [](const RpcSeen &p, int) { return std::vector<RpcReply>{replyTo(p, PT_CONNECT_ERROR, WireBytes{5, 0, 0, 0, 0})}; },
         LIBRVK_ERROR_RCP_SERVER_EXCHANGE, L"", 1},
        {"internal error", 3000, [](const RpcSeen &p, int) { return std::vector<RpcReply>{replyTo(p, PT_INTERNAL_ERROR)}; },
         LIBRVK_ERROR_RCP_SERVER_EXCHANGE, L"", 1},
        {"silence", 200, [](const RpcSeen &, int) { return std::vector<RpcReply>{}; }, LIBRVK_ERROR_NO_CONNECTION, L"", 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Counts from zero for each row and gives the handler its `n`. It is declared before the
        // bench, so it outlives the server whose handler refers to it.
        int connects = 0;
        RpcBench bench(
            [&](const RpcSeen &packet) {
                if (packet.type == PT_CONNECT)
                    return c.connectAnswer(packet, connects++);
                return plainServer(packet);
            },
            c.connectionTimeout);
        // These steps repeat the bench's open(), which gives back the code alone; here the text of
        // the error is compared as well.
        std::wstring description;
        Rvk10::Ports::TcpPort *port = Rvk10::Ports::TcpPort::create(false, Rvk10::Ports::TcpPort::TAG);
        port->setHost(L"127.0.0.1");
        port->setPort(bench.server.port());
        port->open();
        EXPECT_EQ(codeOf([&] { bench.device.init(0, port, nullptr, nullptr); }, &description), c.code);
        EXPECT_EQ(description, c.description);
        const std::vector<RpcSeen> sent = bench.of(PT_CONNECT);
        if (c.connects >= 0) {
            ASSERT_EQ(sent.size(), static_cast<std::size_t>(c.connects));
        }
        // Starts at 1 to compare each CONNECT with the one before it. With a single CONNECT, or
        // none, the loop does not run.
        for (std::size_t i = 1; i < sent.size(); ++i)
            EXPECT_NE(sent[i].id, sent[i - 1].id) << "a repeated CONNECT takes a new id";
        // After a success the device has to hold the id from the header of the CONNECT OK and use
        // it at once: the first request, which init itself sends, already carries it.
        if (c.code == 0) {
            EXPECT_EQ(bench.device.deviceID(), Utils::CmdBuf(ServerDeviceId));
            const std::vector<RpcSeen> requests = bench.of(PT_REQUEST);
            ASSERT_FALSE(requests.empty());
            EXPECT_EQ(requests.front().deviceId, ServerDeviceId) << "later headers carry the issued id";
        }
    }
}

TEST(RpcDevice, ConnectCarriesTheSettingsWithoutTheServerKeys)
{
    RpcBench bench(plainServer);
    ASSERT_EQ(bench.open(), 0);
    const std::vector<RpcSeen> connects = bench.of(PT_CONNECT);
    ASSERT_EQ(connects.size(), 1u);
    // The first packet of a new device has the id 256, while pings are numbered from 1, so the
    // first pings and the first CONNECT cannot be confused by their ids.
    EXPECT_EQ(connects[0].id, 256);
    // No id has been issued yet, so the header carries twenty zero bytes in its place.
    EXPECT_EQ(connects[0].deviceId, WireBytes(20, 0));
    const Json::Value document = jsonOf(connects[0]);
    EXPECT_EQ(document["v"].asString(), "1");
    ASSERT_TRUE(document["s"].isObject());
    // The keys checked as absent concern how this side reaches the server and where its own
    // library lies. The rest of the settings travel, among them Model, which is checked at the
    // end.
    EXPECT_FALSE(document["s"].isMember("RemoteServerAddr"));
    EXPECT_FALSE(document["s"].isMember("RemoteServerConnectionTimeout"));
    EXPECT_FALSE(document["s"].isMember("LibraryPath"));
    EXPECT_EQ(document["s"]["AccessPassword"].asString(), "Rpc-Dump-8841") << "the server needs the passwords";
    std::ifstream in(Utils::OSUtils::documentsFilePath("suite10/logs/rvk10.log"));
    // The extra parentheses round the first iterator matter: without them the line would declare a
    // function instead of reading the file into a string.
    const std::string log((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // This must hold for the next check to mean anything: a password missing from a log that never
    // got the packet would prove nothing. The whole file is searched, so the password must not
    // appear in it from any other packet either.
    EXPECT_NE(log.find("type=[CONNECT]"), std::string::npos);
    EXPECT_EQ(log.find("Rpc-Dump-8841"), std::string::npos) << "the packet is logged with its passwords masked";
    EXPECT_TRUE(document["s"].isMember("Model"));
}

TEST(RpcDevice, InitReadsTheDeviceIdentityAndSurvivesItsFailure)
{
    // Init sends two requests of its own, first for the model flags and then for the device data,
    // and this server answers both with values. What they return fills the platform, the serial
    // number and the model that the getters give back afterwards.
    RpcBench reporting([](const RpcSeen &packet) {
        const std::string method = methodOf(packet);
        if (method == "librvk_read_model_flags")
            return std::vector<RpcReply>{replyTo(packet, PT_RESPONSE, rpcResponse(0, "", [](bson_t *p) {
                                                     // The number before the parameter's id goes with the
                                                     // kind of value written under "v": 2 with the
                                                     // boolean here, 3 with a string and 0 with an
                                                     // integer in the answer below. The number before
                                                     // that is the position in the list, so it goes up by
                                                     // one for each parameter of an answer.
                                                     rpcParameter(p, 0, 2, LIBRVK_PARAM_NEW_PLATFORM,
                                                                  [](bson_t *e) { bson_append_bool(e, "v", 1, true); });
                                                 }))};
        if (method == "librvk_query_data")
            return std::vector<RpcReply>{replyTo(packet, PT_RESPONSE, rpcResponse(0, "", [](bson_t *p) {
                                                     rpcParameter(p, 0, 3, LIBRVK_PARAM_SERIAL_NUMBER, [](bson_t *e) {
                                                         bson_append_utf8(e, "v", 1, "00106700000123", -1);
                                                     });
                                                     rpcParameter(p, 1, 0, LIBRVK_PARAM_MODEL,
                                                                  [](bson_t *e) { bson_append_int32(e, "v", 1, 57); });
                                                 }))};
        return plainServer(packet);
    });
    ASSERT_EQ(reporting.open(), 0);
    // The platform follows from the flag: true gives Platform50. Where the flags could not be
    // read, as in the second half of the test, it is PlatformUnknown.
    EXPECT_EQ(reporting.device.getDevicePlatform(), Rvk10::FiscalPrinter::FiscalPrinter::Platform50);
    EXPECT_EQ(reporting.device.getSerialNumber(), L"00106700000123");
    EXPECT_EQ(reporting.device.getDeviceModel(), 57);
    const std::vector<RpcSeen> requests = reporting.of(PT_REQUEST);
    // Exactly two, so a further request added to init fails here, and so does a change of their
    // order, because the second one is looked into below.
    ASSERT_EQ(requests.size(), 2u);
    const Json::Value query = jsonOf(requests[1]);
    EXPECT_EQ(query["m"].asString(), "librvk_query_data");
    ASSERT_EQ(query["p"].size(), 1u);
    EXPECT_EQ(query["p"][0]["n"].asInt(), LIBRVK_PARAM_DATA_TYPE);
    EXPECT_EQ(query["p"][0]["v"].asInt(), 0);

    // A failure of the first request must not fail the opening. Init drops the error 11, skips the
    // data query and leaves the identity empty, yet the device counts as open and can be used.
    RpcBench failing([](const RpcSeen &packet) {
        if (methodOf(packet) == "librvk_read_model_flags")
            return std::vector<RpcReply>{replyTo(packet, PT_RESPONSE, rpcResponse(11, ""))};
        return plainServer(packet);
    });
    ASSERT_EQ(failing.open(), 0) << "the device opens all the same";
    EXPECT_EQ(failing.of(PT_REQUEST).size(), 1u) << "no data query after the failed flags";
    EXPECT_EQ(failing.device.getDevicePlatform(), Rvk10::FiscalPrinter::FiscalPrinter::PlatformUnknown);
    EXPECT_EQ(failing.device.getSerialNumber(), L"");
    EXPECT_TRUE(failing.device.isOpened());
}

TEST(RpcDevice, RequestOutcomes)
{
    struct Case {
        const char *name;
        // The answer to the beep request (n counts the packets of the request seen so far).
        std::function<std::vector<RpcReply>(const RpcSeen &, int)> answer;
        int code;
        std::wstring description;
    };
    // A whole packet whose length bytes are overwritten: FF FF FF 7F, lowest byte first, is
    // 0x7FFFFFFF, or 2147483647, while no such payload follows. The device has to refuse the
    // number itself, not wait for the bytes. The lambda is called on the spot so that the result
    // can be const.
    const WireBytes oversized = [] {
        RpcReply reply;
        reply.type = PT_RESPONSE;
        WireBytes bytes = rpcPacketBytes(reply);
        bytes[27] = 0xFF, bytes[28] = 0xFF, bytes[29] = 0xFF, bytes[30] = 0x7F;
        return bytes;
    }();
    const Case cases[] = {
        {"success with outputs",
         [](const RpcSeen &p, int) {
             // The answer's one output parameter, the document number 7, must turn up in the
             // output list of the call; the checks after the call look for it in each row with the
             // code 0.
             return std::vector<RpcReply>{replyTo(p, PT_RESPONSE, rpcResponse(0, "", [](bson_t *a) {
                                                      rpcParameter(a, 0, 0, LIBRVK_PARAM_DOCUMENT_NUMBER,
                                                                   [](bson_t *e) { bson_append_int32(e, "v", 1, 7); });
                                                  }))};
         },
         0, L""},
        {"device error with its text",
         [](const RpcSeen &p, int) { return std::vector<RpcReply>{replyTo(p, PT_RESPONSE, rpcResponse(68, "Смена не открыта"))}; },
         68, L"Смена не открыта"},
        {"negative code", [](const RpcSeen &p, int) { return std::vector<RpcReply>{replyTo(p, PT_RESPONSE, rpcResponse(-4, ""))}; },
         LIBRVK_ERROR_UNKNOWN, L""},
        {"no result document",
         [](const RpcSeen &p, int) {
             // Well-formed BSON with an empty "p" list and no "e". A missing result must not pass
             // for success, so the device reports an unknown error, the same as for the negative
             // code in the row above.
             return std::vector<RpcReply>{replyTo(p, PT_RESPONSE, bsonDocument([](bson_t *d) {
                                                      bson_t a;
                                                      bson_append_array_begin(d, "p", 1, &a);
                                                      bson_append_array_end(d, &a);
                                                  }))};
         },
         LIBRVK_ERROR_UNKNOWN, L""},
        {"no payload", [](const RpcSeen &p, int) { return std::vector<RpcReply>{replyTo(p, PT_RESPONSE)}; },
         LIBRVK_ERROR_INCORRECT_DATA, L"Не удалось разобрать сообщение от сервера"},
        {"pongs stop: five more pings, then given up",
         [](const RpcSeen &p, int n) {
             // The beep itself is packet 0, so pings 1, 2 and 3 get their PONG and the server is
             // silent from packet 4 on. The device then sends five more pings before it gives up,
             // which shows that the count of unanswered pings starts afresh with each PONG.
             if (p.type == PT_PING)
                 return n < 4 ? std::vector<RpcReply>{replyTo(p, PT_PONG)} : std::vector<RpcReply>{};
             return std::vector<RpcReply>{};
         },
         LIBRVK_ERROR_NO_CONNECTION, RPCFiscalPrinter::LostRequestText},
        {"the server's internal error, and to everything after it",
         [](const RpcSeen &p, int) { return std::vector<RpcReply>{replyTo(p, PT_INTERNAL_ERROR)}; },
         LIBRVK_ERROR_NO_CONNECTION, RPCFiscalPrinter::ServerFailedText},
        {"the server could not read the request",
         [](const RpcSeen &p, int) { return std::vector<RpcReply>{replyTo(p, PT_INVALID_DATA)}; },
         LIBRVK_ERROR_RCP_SERVER_EXCHANGE, L""},
        {"a length past the limit", [&](const RpcSeen &, int) {
             // Ready bytes in `raw` stand for the whole packet, so neither the id nor the type is
             // set here.
             RpcReply raw;
             raw.raw = oversized;
             return std::vector<RpcReply>{raw};
         },
         LIBRVK_ERROR_INCORRECT_DATA, L""},
        {"a payload that is no BSON",
         [](const RpcSeen &p, int) { return std::vector<RpcReply>{replyTo(p, PT_RESPONSE, WireBytes{9, 0, 0, 0, 1, 2, 3, 4, 5})}; },
         LIBRVK_ERROR_INCORRECT_DATA, L""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Until the beep arrives the server behaves as the plain one, so that opening succeeds.
        // From then on every packet goes to the row's answer, the pings included and also any new
        // CONNECT or question for the result; a row that is silent is silent to all of them. Both
        // variables are declared before the bench because its handler refers to them.
        bool inRequest = false;
        int n = 0;
        RpcBench bench([&](const RpcSeen &packet) {
            if (methodOf(packet) == "librvk_beep")
                inRequest = true;
            if (!inRequest)
                return plainServer(packet);
            return c.answer(packet, n++);
        });
        ASSERT_EQ(bench.open(), 0);
        ParametersGuard p;
        std::wstring description;
        const int code = codeOf([&] { bench.device.beep(p.input, p.output, p.user); }, &description);
        EXPECT_EQ(code, c.code);
        // Two rows expect incorrect data with no text given, and for them the text is left open.
        // The row without a payload gives its text, so it is compared there, as it is for all the
        // other codes.
        if (c.code != LIBRVK_ERROR_INCORRECT_DATA || !c.description.empty()) {
            EXPECT_EQ(description, c.description);
        }
        if (c.code == 0) {
            ASSERT_EQ(p.output.size(), 1u);
            EXPECT_EQ(p.output.list()[0]->asInteger(), 7u);
        }
        if (std::string(c.name) == "a length past the limit") {
            EXPECT_FALSE(bench.device.isOpened()) << "a stream out of step is closed";
        }
    }
}

TEST(RpcDevice, ARequestWhoseConnectionIsLostIsNeverSentAgainButItsResultIsAskedFor)
{
    struct Case {
        const char *name;
        // Whether the connection is lost at the first ping (the server runs the method long)
        // rather than right after the request.
        bool atPing;
        // The answer to GET REQUEST RESULT (carrying the request's id) on the new connection.
        std::function<std::vector<RpcReply>(const RpcSeen &)> result;
        int code;
        std::wstring description;
    };
    // Shared by the two rows that differ only in when the connection breaks. The result fetched
    // afterwards must fill the output list just as a direct answer would.
    const auto documentSeven = [](const RpcSeen &p) {
        return std::vector<RpcReply>{replyTo(p, PT_RESPONSE, rpcResponse(0, "", [](bson_t *a) {
                                                 rpcParameter(a, 0, 0, LIBRVK_PARAM_DOCUMENT_NUMBER,
                                                              [](bson_t *e) { bson_append_int32(e, "v", 1, 7); });
                                             }))};
    };
    const Case cases[] = {
        {"the server gives the result", false, documentSeven, 0, L""},
        {"the server gives the result, lost at a ping", true, documentSeven, 0, L""},
        {"the server gives the register's refusal", false,
         [](const RpcSeen &p) { return std::vector<RpcReply>{replyTo(p, PT_RESPONSE, rpcResponse(68, "Смена не открыта"))}; },
         68, L"Смена не открыта"},
        {"the server does not know the request", false,
         [](const RpcSeen &p) { return std::vector<RpcReply>{replyTo(p, PT_INVALID_DATA)}; }, LIBRVK_ERROR_NO_CONNECTION,
         RPCFiscalPrinter::LostRequestText},
        {"the server does not answer", true, [](const RpcSeen &) { return std::vector<RpcReply>{}; },
         LIBRVK_ERROR_NO_CONNECTION, RPCFiscalPrinter::LostRequestText},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The handler has to drop the client of the very server it belongs to, which does not
        // exist yet when the lambda is written. The pointer is set right after the construction
        // and before open(), and no packet arrives before open().
        RpcBench *bench = nullptr;
        std::uint16_t beepId = 0;
        RpcBench server([&](const RpcSeen &packet) {
            if (methodOf(packet) == "librvk_beep") {
                // The id is kept for two uses: being non-zero it tells that the request has come,
                // and at the end it is compared with the id under which the result was asked for.
                beepId = packet.id;
                if (!c.atPing)
                    bench->server.dropClient();
                return std::vector<RpcReply>{};
            }
            // The check of beepId lets a ping sent before the request pass, so that the connection
            // breaks only while the method is under way.
            if (packet.type == PT_PING && beepId != 0 && c.atPing) {
                bench->server.dropClient();
                return std::vector<RpcReply>{};
            }
            if (packet.type == PT_GET_REQUEST_RESULT)
                return c.result(packet);
            return plainServer(packet);
        });
        bench = &server;
        ASSERT_EQ(server.open(), 0);
        // Taken after the opening, so the later comparison counts only the handshakes that the
        // lost request caused.
        const std::size_t connectsBefore = server.of(PT_CONNECT).size();
        ParametersGuard p;
        std::wstring description;
        EXPECT_EQ(codeOf([&] { server.device.beep(p.input, p.output, p.user); }, &description), c.code);
        EXPECT_EQ(description, c.description);
        if (c.code == 0) {
            ASSERT_EQ(p.output.size(), 1u);
            EXPECT_EQ(p.output.list()[0]->asInteger(), 7u);
        }
        // Each comparison adds 1 or 0. The requests of init are in the same list, so the beeps are
        // counted by name instead of by the size of the list.
        std::size_t beeps = 0;
        for (const RpcSeen &packet : server.of(PT_REQUEST))
            beeps += methodOf(packet) == "librvk_beep";
        EXPECT_EQ(beeps, 1u) << "a request that may have run is never sent again";
        const std::vector<RpcSeen> asked = server.of(PT_GET_REQUEST_RESULT);
        ASSERT_EQ(asked.size(), 1u);
        EXPECT_EQ(asked[0].id, beepId);
        EXPECT_EQ(asked[0].deviceId, ServerDeviceId) << "asked after a new handshake";
        // Exactly one new handshake on one new connection, in every row, also where the server
        // does not know the request or keeps silent. A device that went on trying would fail here.
        EXPECT_EQ(server.of(PT_CONNECT).size(), connectsBefore + 1);
        EXPECT_EQ(server.server.connections(), 2);
    }
}

// A request the server took and then left without its answer: `beepAnswer` is the server's
// answer to the beep request, `limitMs` the request's limit (negative: the quick timings').
// The request is never sent again, and its result is asked for by its id after a new
// handshake: a server that gives the result gives the answer; one that does not (INVALID
// DATA, or no answer) leaves the outcome unknown, error 2 with `unknownText`, never a plain
// "no connection". The handle goes on working. With `pinged`, the server answered the
// client's pings while the request waited.
namespace {
void expectTheResultAskedFor(const std::function<std::vector<RpcReply>(const RpcSeen &)> &beepAnswer, int limitMs,
                             const std::wstring &unknownText, bool pinged)
{
    struct Case {
        const char *name;
        // The answer to GET REQUEST RESULT (carrying the request's id).
        std::function<std::vector<RpcReply>(const RpcSeen &)> result;
        int code;
        std::wstring description;
    };
    // Each of the three rows is run with the caller's `beepAnswer`. Only the first, which ends
    // with a result, may give success; the other two must end with the caller's text, since that
    // text tells which event left the outcome open.
    const Case cases[] = {
        {"the server gives the result",
         [](const RpcSeen &p) {
             return std::vector<RpcReply>{replyTo(p, PT_RESPONSE, rpcResponse(0, "", [](bson_t *a) {
                                                      rpcParameter(a, 0, 0, LIBRVK_PARAM_DOCUMENT_NUMBER,
                                                                   [](bson_t *e) { bson_append_int32(e, "v", 1, 7); });
                                                  }))};
         },
         0, L""},
        {"the server does not know the request",
         [](const RpcSeen &p) { return std::vector<RpcReply>{replyTo(p, PT_INVALID_DATA)}; }, LIBRVK_ERROR_NO_CONNECTION,
         unknownText},
        {"the server does not answer", [](const RpcSeen &) { return std::vector<RpcReply>{}; },
         LIBRVK_ERROR_NO_CONNECTION, unknownText},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::uint16_t beepId = 0;
        RpcBench bench([&](const RpcSeen &packet) {
            // The connection is not dropped here, unlike in the test above: the device itself has
            // to decide that the wait is over and then go for the result. Only the beep gets the
            // caller's answer, so the new handshake is answered as usual.
            if (methodOf(packet) == "librvk_beep") {
                beepId = packet.id;
                return beepAnswer(packet);
            }
            if (packet.type == PT_GET_REQUEST_RESULT)
                return c.result(packet);
            return plainServer(packet);
        });
        // setTimings replaces the whole set, so it starts from the quick timings and changes the
        // limit alone. Without that the read waits would go back to their defaults.
        if (limitMs >= 0) {
            RPCTimings timings = quickTimings();
            timings.requestLimitMs = limitMs;
            bench.device.setTimings(timings);
        }
        ASSERT_EQ(bench.open(), 0);
        ParametersGuard p;
        std::wstring description;
        EXPECT_EQ(codeOf([&] { bench.device.beep(p.input, p.output, p.user); }, &description), c.code);
        EXPECT_EQ(description, c.description);
        if (c.code == 0) {
            ASSERT_EQ(p.output.size(), 1u);
            EXPECT_EQ(p.output.list()[0]->asInteger(), 7u);
        }
        std::size_t beeps = 0;
        for (const RpcSeen &packet : bench.of(PT_REQUEST))
            beeps += methodOf(packet) == "librvk_beep";
        EXPECT_EQ(beeps, 1u) << "a request the server took is never sent again";
        if (pinged) {
            EXPECT_FALSE(bench.of(PT_PING).empty()) << "the server answered pings meanwhile";
        }
        const std::vector<RpcSeen> asked = bench.of(PT_GET_REQUEST_RESULT);
        ASSERT_EQ(asked.size(), 1u);
        EXPECT_EQ(asked[0].id, beepId);
        // A second method with lists of its own must succeed on the same device without an
        // explicit reopening, even after the row in which the question for the result was left
        // unanswered.
        ParametersGuard next;
        EXPECT_EQ(codeOf([&] { bench.device.openDrawer(next.input, next.output, next.user); }), 0);
    }
}
}

// The server takes a request and never answers it, though it answers every ping (it lost the
// request or its answer): the request ends at its limit and its result is asked for, as for a
// lost connection.
TEST(RpcDevice, ARequestTheServerNeverAnswersEndsAtItsLimitAndItsResultIsAskedFor)
{
    // The limit of 400 ms is ten times the 40 ms read wait of the quick timings. That leaves room
    // for pings before the request ends, and the last argument makes the helper check that there
    // were some.
    expectTheResultAskedFor([](const RpcSeen &) { return std::vector<RpcReply>{}; }, 400,
                            RPCFiscalPrinter::LostRequestText, true);
}

// The server answers a request INTERNAL ERROR: it took the request and may have run it (a
// receipt may be on the register), so the outcome is no plain refusal: its result is asked for.
TEST(RpcDevice, AnInternalErrorToARequestLeavesItsOutcomeUnknownAndItsResultIsAskedFor)
{
    // The answer comes at once, so the limit stays as it is and no ping is required. The text
    // differs from that of a request lost in silence, so the caller can tell the two apart.
    expectTheResultAskedFor([](const RpcSeen &p) { return std::vector<RpcReply>{replyTo(p, PT_INTERNAL_ERROR)}; }, -1,
                            RPCFiscalPrinter::ServerFailedText, false);
}

TEST(RpcDevice, SilentServerIsPingedFiveTimesThenGivenUp)
{
    bool inRequest = false;
    RpcBench bench([&](const RpcSeen &packet) {
        if (methodOf(packet) == "librvk_beep")
            inRequest = true;
        // The flag does not go back to false, so everything after the beep is left unanswered, a
        // new CONNECT too. No later exchange can therefore add a PONG that would change the count
        // of pings.
        return inRequest ? std::vector<RpcReply>{} : plainServer(packet);
    });
    ASSERT_EQ(bench.open(), 0);
    ParametersGuard p;
    EXPECT_EQ(codeOf([&] { bench.device.beep(p.input, p.output, p.user); }), LIBRVK_ERROR_NO_CONNECTION);
    const std::vector<RpcSeen> pings = bench.of(PT_PING);
    ASSERT_EQ(pings.size(), 5u);
    // The ids run from 1 to 5. Pings have a numbering of their own, apart from that of the
    // requests, which is already past 256 by then.
    for (std::size_t i = 0; i < pings.size(); ++i)
        EXPECT_EQ(pings[i].id, i + 1);
}

TEST(RpcDevice, PongsKeepTheRequestWaitingAndInvalidDeviceReconnects)
{
    // The course of the test: the first beep gets INVALID DEVICE, the device shakes hands again
    // and sends the beep once more, that one stays unanswered, seven pings get a PONG each, and
    // the eighth gets a PONG and the response to the beep.
    int pongs = 0;
    int beeps = 0;
    std::uint16_t beepId = 0;
    RpcBench bench([&](const RpcSeen &packet) {
        if (packet.type == PT_PING) {
            // Eight pongs: more pings than the patience, each answered, then the response.
            if (++pongs < 8)
                return std::vector<RpcReply>{replyTo(packet, PT_PONG)};
            RpcReply response = replyTo(packet, PT_RESPONSE, rpcResponse(0, ""));
            // replyTo has put in the id of the ping. The response has to carry the id of the beep,
            // or the device would not see it as the answer to its request.
            response.id = beepId;
            return std::vector<RpcReply>{replyTo(packet, PT_PONG), response};
        }
        // The id is stored before the next condition decides on the answer, so it is right for
        // both beeps. That condition raises `beeps` only for a beep, as && skips its right side
        // otherwise; the first beep finds 0 and is refused, the second finds 1 and is left
        // waiting.
        if (methodOf(packet) == "librvk_beep")
            beepId = packet.id;
        if (methodOf(packet) == "librvk_beep" && beeps++ == 0)
            return std::vector<RpcReply>{replyTo(packet, PT_INVALID_DEVICE)};
        if (methodOf(packet) == "librvk_beep")
            return std::vector<RpcReply>{};
        return plainServer(packet);
    });
    ASSERT_EQ(bench.open(), 0);
    ParametersGuard p;
    EXPECT_EQ(codeOf([&] { bench.device.beep(p.input, p.output, p.user); }), 0);
    EXPECT_EQ(bench.of(PT_CONNECT).size(), 2u) << "INVALID DEVICE runs the handshake again";
    std::vector<RpcSeen> beepsSeen;
    for (const RpcSeen &packet : bench.of(PT_REQUEST))
        if (methodOf(packet) == "librvk_beep")
            beepsSeen.push_back(packet);
    // Two beeps are right here, in contrast to a request whose connection is lost: after INVALID
    // DEVICE the request is sent again, and under the same id.
    ASSERT_EQ(beepsSeen.size(), 2u);
    EXPECT_EQ(beepsSeen[0].id, beepsSeen[1].id) << "the request is sent again with its id";
    // Eight is more than the five unanswered pings after which the device gives up. The call still
    // succeeded, so answered pings do not count towards that five.
    EXPECT_EQ(pongs, 8);
}

TEST(RpcDevice, FilesTravelBesideTheRequest)
{
    const std::string folder = privateFolder() + "rpc_files/";
    std::system(("mkdir -p '" + folder + "'").c_str());
    const std::string picture = folder + "rpc_picture.bmp";
    const std::string missing = folder + "rpc_missing.bmp";
    // The stream is a temporary, destroyed at the end of the statement, so the ten bytes are
    // written and the file is closed before the device reads it.
    std::ofstream(picture, std::ios::binary) << "BM-picture";
    std::remove(missing.c_str());
    // Lies beside the allowed folder, not in it, and does exist, so its absence from a request
    // cannot come from a failed read.
    const std::string outside = privateFolder() + "rpc_outside.bmp";
    std::ofstream(outside, std::ios::binary) << "secret";
    RpcBench bench([&](const RpcSeen &packet) {
        if (methodOf(packet) == "librvk_download_picture")
            return std::vector<RpcReply>{replyTo(packet, PT_RESPONSE, bsonDocument([](bson_t *d) {
                                                     const char content[] = "downloaded";
                                                     // The length 10 leaves out the terminating zero of
                                                     // the array, which has eleven bytes. The file is
                                                     // later compared with the text alone, so an eleventh
                                                     // byte would show.
                                                     bson_append_binary(d, "f", 1, BSON_SUBTYPE_BINARY,
                                                                        reinterpret_cast<const std::uint8_t *>(content), 10);
                                                     bson_t e;
                                                     bson_append_document_begin(d, "e", 1, &e);
                                                     bson_append_int32(&e, "c", 1, 0);
                                                     bson_append_document_end(d, &e);
                                                 }))};
        return plainServer(packet);
    });
    // Only files of the allowed folder (the bench's RemoteFilesPath) are sent.
    ASSERT_EQ(bench.open(), 0);
    // Finds the first request of a method, so it suits a method that has been sent once so far;
    // the loop over the files outside looks at the last request instead. When there is none it
    // gives a null value, which has no members, so an EXPECT_FALSE on isMember alone does not
    // prove that the request was sent.
    const auto requestOf = [&](const char *method) {
        for (const RpcSeen &packet : bench.of(PT_REQUEST))
            if (methodOf(packet) == method)
                return jsonOf(packet);
        return Json::Value();
    };
    {
        ParametersGuard p;
        p.input.push_back(new Utils::StringProperty(LIBRVK_PARAM_FILENAME, Utils::Encodings::to_wchar(picture, Utils::Encodings::UTF8)));
        EXPECT_EQ(codeOf([&] { bench.device.printPicture(p.input, p.output, p.user); }), 0);
        const Json::Value request = requestOf("librvk_print_picture");
        // "w" tells which way the file goes. It is false with the content in "f" when the server
        // is to read the file, and true without "f" when the server is to produce it, as the
        // download below shows.
        EXPECT_FALSE(request["w"].asBool());
        ASSERT_TRUE(request.isMember("f"));
        // The ten bytes "BM-picture" in base64: three full groups of three bytes and one byte left
        // over, hence sixteen characters of which the last two are padding. libbson's JSON form
        // puts binary data under "$binary".
        EXPECT_EQ(request["f"]["$binary"]["base64"].asString(), "Qk0tcGljdHVyZQ==");
    }
    // Both paths lead to the same file. The second begins with the allowed folder and climbs out
    // of it by "..", so a comparison of the beginning of the path would let it through; the path
    // has to be resolved first. The request itself still goes out and succeeds, just without "f".
    for (const std::string &elsewhere : {outside, folder + "../rpc_outside.bmp"}) {
        ParametersGuard p;
        p.input.push_back(new Utils::StringProperty(LIBRVK_PARAM_FILENAME, Utils::Encodings::to_wchar(elsewhere, Utils::Encodings::UTF8)));
        EXPECT_EQ(codeOf([&] { bench.device.printPicture(p.input, p.output, p.user); }), 0);
        std::vector<RpcSeen> requests = bench.of(PT_REQUEST);
        EXPECT_FALSE(jsonOf(requests.back()).isMember("f")) << elsewhere << ": a file outside the folder is not sent";
    }
    {
        ParametersGuard p;
        p.input.push_back(new Utils::StringProperty(LIBRVK_PARAM_FILENAME, Utils::Encodings::to_wchar(missing, Utils::Encodings::UTF8)));
        EXPECT_EQ(codeOf([&] { bench.device.uploadPicture(p.input, p.output, p.user); }), 0);
        EXPECT_FALSE(requestOf("librvk_upload_picture_from_file").isMember("f")) << "a missing file is not sent";
    }
    {
        ParametersGuard p;
        p.input.push_back(new Utils::StringProperty(LIBRVK_PARAM_FILENAME, Utils::Encodings::to_wchar(picture, Utils::Encodings::UTF8)));
        EXPECT_EQ(codeOf([&] { bench.device.downloadPicture(p.input, p.output, p.user); }), 0);
        const Json::Value request = requestOf("librvk_download_picture");
        EXPECT_TRUE(request["w"].asBool());
        EXPECT_FALSE(request.isMember("f"));
        // The file held "BM-picture" before the call. Finding exactly "downloaded" shows that the
        // old content was replaced and not added to.
        std::ifstream file(picture, std::ios::binary);
        const std::string content((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        EXPECT_EQ(content, "downloaded");
    }
}

TEST(RpcDevice, ServerInfoAndMappingsOnATemporaryChannel)
{
    // The temporary channel always dials the server's own port 19524: the stand-in takes it on
    // an address of the loopback range of this test alone.
    RpcStandIn server("127.0.37.11", DefaultServerPort, [](const RpcSeen &packet) {
        if (packet.type == PT_GET_SERVER_INFO)
            return std::vector<RpcReply>{replyTo(packet, PT_SERVER_INFO, bsonDocument([](bson_t *d) {
                                                     // Only "o" is given. The call still has to return
                                                     // three outputs, with empty strings for the two
                                                     // fields the answer lacks.
                                                     bson_append_utf8(d, "o", 1, "Linux", -1);
                                                 }))};
        if (packet.type == PT_GET_MAPPING) {
            Json::Value request;
            Utils::JsonUtils::parse(packet.json, request);
            const std::string key = request["k"].asString();
            return std::vector<RpcReply>{replyTo(packet, PT_MAPPING, bsonDocument([&](bson_t *d) {
                                                     if (key == "Text") {
                                                         bson_append_utf8(d, "d", 1, "as is", -1);
                                                     } else if (key == "Broken") {
                                                         // A well-formed document without "d", to which the
                                                         // device must answer with an exchange error instead
                                                         // of an empty mapping.
                                                         bson_append_int32(d, "x", 1, 1);
                                                     } else {
                                                         bson_t inner;
                                                         bson_append_document_begin(d, "d", 1, &inner);
                                                         bson_append_utf8(&inner, "key", 3, "1", -1);
                                                         bson_append_document_end(d, &inner);
                                                     }
                                                 }))};
        }
        return std::vector<RpcReply>{};
    });
    // Another process may hold the port. That says nothing about the device, so the test is
    // skipped and does not fail.
    if (!server.listening())
        GTEST_SKIP() << "127.0.37.11:19524 is taken";
    // This device is never opened. Each call below makes a connection for itself and drops it, so
    // afterwards the device is neither open nor in possession of a port.
    RPCFiscalPrinter device(nullptr, rpcSettings("127.0.37.11"));
    device.setTimings(quickTimings());
    {
        ParametersGuard p;
        ASSERT_EQ(codeOf([&] { device.getRemoteServerInfo(p.input, p.output, p.user); }), 0);
        ASSERT_EQ(p.output.size(), 3u);
        EXPECT_EQ(p.output.list()[0]->id(), LIBRVK_PARAM_RPC_SERVER_OS);
        EXPECT_EQ(p.output.list()[0]->asString(), L"Linux");
        EXPECT_EQ(p.output.list()[1]->asString(), L"");
        EXPECT_EQ(p.output.list()[2]->asString(), L"");
        EXPECT_FALSE(device.isOpened());
        EXPECT_EQ(device.port(), nullptr) << "the channel is gone after the call";
    }
    // The mapping comes back as JSON text, whatever its kind: a document as an object, and a plain
    // string with its quotes, so "as is" is expected with the quotes inside the value.
    const std::pair<const wchar_t *, std::wstring> mappings[] = {
        {L"Model", L"{\"key\":\"1\"}"},
        {L"Text", L"\"as is\""},
    };
    for (const auto &[key, expected] : mappings) {
        ParametersGuard p;
        p.input.push_back(new Utils::StringProperty(LIBRVK_PARAM_MAPPING_KEY, key));
        ASSERT_EQ(codeOf([&] { device.getSettingMapping(p.input, p.output, p.user); }), 0) << key;
        ASSERT_EQ(p.output.size(), 1u);
        EXPECT_EQ(p.output.list()[0]->id(), LIBRVK_PARAM_MAPPING_VALUE);
        EXPECT_EQ(p.output.list()[0]->asString(), expected);
    }
    {
        ParametersGuard p;
        p.input.push_back(new Utils::StringProperty(LIBRVK_PARAM_MAPPING_KEY, L"Broken"));
        EXPECT_EQ(codeOf([&] { device.getSettingMapping(p.input, p.output, p.user); }), LIBRVK_ERROR_RCP_SERVER_EXCHANGE);
    }
    {
        ParametersGuard p;
        // With no key in the input the missing parameter is reported, not the lack of a
        // connection. The same list is then given the key for the next call.
        EXPECT_EQ(codeOf([&] { device.getSettingMapping(p.input, p.output, p.user); }), LIBRVK_ERROR_NO_REQUIRED_PARAM);
        p.input.push_back(new Utils::StringProperty(LIBRVK_PARAM_MAPPING_KEY, L"GuiParametersMapping"));
        EXPECT_EQ(codeOf([&] { device.getSettingMapping(p.input, p.output, p.user); }), LIBRVK_ERROR_NO_CONNECTION)
            << "the device's own connection is asked, and it has none";
    }
}

// The "d" of a MAPPING document with `fill` writing it.
template <class Fill>
WireBytes mappingDocument(const Fill &fill)
{
    return bsonDocument([&](bson_t *d) { fill(d, F_MAPPING_DATA); });
}

// In a host program that set a decimal-comma locale a mapping's numbers reach the caller as in
// the C locale: read from the answer's document, and on the whole path from the server.
TEST(RpcDevice, MappingsWithDoublesReadAsInTheCLocaleUnderADecimalCommaLocale)
{
    // The doubles cover the forms that number formatting treats differently: fractions, a very
    // large value, a whole one and a negative one in a nested document. The text "12,5" guards the
    // other side: turning commas into points all over the finished text would spoil it, and the
    // commas between array elements too.
    const std::pair<const char *, WireBytes> mappings[] = {
        {"a document", mappingDocument([](bson_t *d, const char *key) {
             bson_t inner;
             bson_append_document_begin(d, key, -1, &inner);
             bson_append_double(&inner, "price", -1, 12.5);
             bson_append_double(&inner, "tenth", -1, 0.1);
             bson_append_double(&inner, "large", -1, 1e20);
             bson_append_double(&inner, "whole", -1, 3.0);
             bson_append_int32(&inner, "count", -1, 7);
             bson_append_int64(&inner, "total", -1, 3000000000LL);
             bson_append_utf8(&inner, "text", -1, "12,5", -1);
             bson_append_bool(&inner, "flag", -1, false);
             bson_append_null(&inner, "none", -1);
             bson_t deeper;
             bson_append_document_begin(&inner, "deeper", -1, &deeper);
             bson_append_double(&deeper, "rate", -1, -0.25);
             bson_append_document_end(&inner, &deeper);
             bson_append_document_end(d, &inner);
         })},
        {"an array", mappingDocument([](bson_t *d, const char *key) {
             bson_t array;
             bson_append_array_begin(d, key, -1, &array);
             bson_append_double(&array, "0", -1, 12.5);
             bson_append_int32(&array, "1", -1, 1);
             bson_append_double(&array, "2", -1, 2.75);
             bson_append_array_end(d, &array);
         })},
        {"a double", mappingDocument([](bson_t *d, const char *key) { bson_append_double(d, key, -1, 0.1); })},
    };
    // The expected texts are read before the locale changes; taken afterwards they would carry the
    // same mistake as the values compared with them.
    std::vector<std::wstring> inC;
    for (const auto &[name, payload] : mappings)
        inC.push_back(parseMappingData(Utils::CmdBuf(payload)));
    // The comparisons below only show that both locales give the same text. This literal ties one
    // of the mappings to a known form, so that two equally wrong readings do not pass.
    EXPECT_EQ(inC[1], L"[12.5,1,2.75]") << "the C locale's own text";

    // A named object, so the locale stays in force for the rest of the test, the exchange with the
    // server included. If it could not be set, the checks above have still been made and the rest
    // is skipped.
    const DecimalCommaLocale locale;
    if (!locale.problem().empty())
        GTEST_SKIP() << locale.problem();
    for (std::size_t i = 0; i < std::size(mappings); ++i) {
        std::wstring read;
        EXPECT_EQ(codeOf([&] { read = parseMappingData(Utils::CmdBuf(mappings[i].second)); }), 0) << mappings[i].first;
        EXPECT_EQ(read, inC[i]) << mappings[i].first;
    }

    RpcBench bench([&](const RpcSeen &packet) {
        if (packet.type == PT_GET_MAPPING)
            return std::vector<RpcReply>{replyTo(packet, PT_MAPPING, mappings[0].second)};
        return plainServer(packet);
    });
    ASSERT_EQ(bench.open(), 0);
    ParametersGuard p;
    p.input.push_back(new Utils::StringProperty(LIBRVK_PARAM_MAPPING_KEY, L"Model"));
    // The device is open, so the key is asked for over its own connection: the answer comes from
    // the bench's handler, on the port that the system picked. It is the same payload as the first
    // mapping above and must give the same text.
    ASSERT_EQ(codeOf([&] { bench.device.getSettingMapping(p.input, p.output, p.user); }), 0);
    ASSERT_EQ(p.output.size(), 1u);
    EXPECT_EQ(p.output.list()[0]->asString(), inC[0]);
}

TEST(RpcDevice, HandleWithARemoteServerRunsItsMethodsThere)
{
    RpcStandIn server("127.0.37.12", DefaultServerPort, [](const RpcSeen &packet) {
        const std::string method = methodOf(packet);
        if (method == "librvk_open_shift")
            return std::vector<RpcReply>{replyTo(packet, PT_RESPONSE, rpcResponse(0, "", [](bson_t *a) {
                                                     rpcParameter(a, 0, 0, LIBRVK_PARAM_DOCUMENT_NUMBER,
                                                                  [](bson_t *e) { bson_append_int32(e, "v", 1, 12); });
                                                 }))};
        if (method == "librvk_report")
            return std::vector<RpcReply>{replyTo(packet, PT_RESPONSE, rpcResponse(68, "Смена не открыта"))};
        return plainServer(packet);
    });
    if (!server.listening())
        GTEST_SKIP() << "127.0.37.12:19524 is taken";
    TestHandle handle;
    ASSERT_EQ(librvk_set_settings(handle, L"{\"Model\": 500, \"Port\": 2, \"IPAddress\": \"127.0.0.1\", \"IPPort\": 5555, \"RemoteServerAddr\": \"127.0.37.12\", "
                                          L"\"RemoteServerConnectionTimeout\": 3000}"),
              0);
    ASSERT_EQ(librvk_open(handle), 0) << handle.code();
    EXPECT_EQ(librvk_is_opened(handle), 1);
    librvk_set_param_str(handle, 1021, L"Кассир");
    ASSERT_EQ(librvk_open_shift(handle), 0);
    // The output parameter of the remote answer has to arrive in the handle's own parameters,
    // where a caller of the C interface reads it after the call.
    EXPECT_EQ(librvk_get_param_int(handle, LIBRVK_PARAM_DOCUMENT_NUMBER), 12u);
    // The C function itself gives just -1; the server's code 68 and its text are read from the
    // handle afterwards.
    EXPECT_EQ(librvk_report(handle), -1);
    EXPECT_EQ(handle.code(), 68);
    EXPECT_EQ(handle.description(), L"Смена не открыта");

    std::vector<std::string> methods;
    for (const RpcSeen &packet : server.seen())
        if (packet.type == PT_REQUEST) {
            methods.push_back(methodOf(packet));
            EXPECT_EQ(packet.deviceId, ServerDeviceId);
        } else {
            continue;
        }
    // The full list in order: the two requests of init, then one for each method called. Setting
    // the parameter before the shift is opened sends nothing by itself. The list is gathered
    // before librvk_close, so closing has no part in it.
    EXPECT_EQ(methods, (std::vector<std::string>{"librvk_read_model_flags", "librvk_query_data", "librvk_open_shift",
                                                 "librvk_report"}));
    librvk_close(handle);

    TestHandle unreachable;
    ASSERT_EQ(librvk_set_settings(unreachable, L"{\"Model\": 500, \"Port\": 2, \"IPAddress\": \"127.0.0.1\", \"IPPort\": 5555, \"RemoteServerAddr\": \"127.0.37.13\", "
                                               L"\"RemoteServerConnectionTimeout\": 2000}"),
              0);
    EXPECT_EQ(librvk_open(unreachable), -1);
    EXPECT_EQ(unreachable.code(), LIBRVK_ERROR_NO_CONNECTION);
    EXPECT_EQ(unreachable.description(), L"Удалённый сервер не найден");
}

// librvk_close may come from another thread at any moment of an open: while the connection to
// the server is made, while the device takes it over (and lets go of the one before), or during
// the handshake and the first requests. Each round closes the handle over and over until its open
// has returned; the handle ends closed and opens again.
TEST(RpcDevice, AHandleClosedFromAnotherThreadWhileItOpensEndsClosedAndOpensAgain)
{
    RpcStandIn server("127.0.0.1", 0, plainServer);
    ASSERT_TRUE(server.listening());
    TestHandle handle;
    const std::wstring settings = L"{\"Model\": 500, \"Port\": 2, \"IPAddress\": \"127.0.0.1\", \"IPPort\": 5555, "
                                  L"\"RemoteServerAddr\": \"127.0.0.1:"
                                  + std::to_wstring(server.port()) + L"\", \"RemoteServerConnectionTimeout\": 3000}";
    ASSERT_EQ(librvk_set_settings(handle, settings.c_str()), 0) << handle.code();
    // Once the settings name a remote server, the handle's detector is an RPCDetector. It holds
    // the device already before the first open, so the timings can be set in advance and hold for
    // the very first round. A null here means that the settings did not select the remote device.
    auto *detector = dynamic_cast<RPCDetector *>(driverOf(handle).detector());
    ASSERT_NE(detector, nullptr);
    detector->device()->setTimings(quickTimings());
    detector->device()->setReconnectPause(0);
    closeOverAndOverWhileItOpens(handle, 8);
    ASSERT_EQ(librvk_open(handle), 0) << handle.code();
    EXPECT_EQ(librvk_is_opened(handle), 1);
    ASSERT_EQ(librvk_open_shift(handle), 0) << handle.code();
    // After all the rounds the method must have reached the server, and as the last packet of all,
    // so the handle is not merely open but really works over its latest connection.
    EXPECT_EQ(methodOf(server.seen().back()), "librvk_open_shift");
    EXPECT_EQ(librvk_close(handle), 0);
}

// close() from another thread during a request, before it is written or while its answer is
// awaited, leaves the device closed: the request fails with error 2 without connecting again
// (neither for the request nor for a ping), and the device opens again after.
TEST(RpcDevice, ARequestClosedFromAnotherThreadDoesNotConnectAgain)
{
    const std::string folder = privateFolder() + "rpc_files/";
    std::system(("mkdir -p '" + folder + "'").c_str());
    for (const auto &c : closeMoments) {
        SCOPED_TRACE(c.name);
        // The handler needs the device, which is built after it as a part of the bench, so the
        // pointer is filled in afterwards. These three variables are shared between the handler
        // and the test's own thread, hence atomic.
        std::atomic<RPCFiscalPrinter *> device{nullptr};
        std::atomic<bool> closeOnRequest{false};
        // After the close the server answers nothing, so that only a new connection could go on.
        std::atomic<bool> silent{false};
        RpcBench bench([&](const RpcSeen &packet) {
            // exchange(false) makes the close happen once. `silent` is set before the close, so
            // that a connection made right after it would already get no answer.
            if (methodOf(packet) == "librvk_print_picture" && closeOnRequest.exchange(false)) {
                silent = true;
                device.load()->close();
            }
            return silent ? std::vector<RpcReply>{} : plainServer(packet);
        });
        device = &bench.device;
        // Without a pause a new connection would follow at once and be counted below, instead of
        // being still on its way when the count is checked.
        bench.device.setReconnectPause(0);
        ASSERT_EQ(bench.open(), 0);
        ASSERT_TRUE(bench.device.isOpened());
        ParametersGuard p;
        std::optional<FileReadMeanwhile> file;
        // In this case the close comes while the device reads the picture, before the request is
        // written, so closeOnRequest stays false. The file must lie in the allowed folder, as
        // otherwise the device would not send it. In the other cases the flag is set only now,
        // after the opening.
        if (c.moment == CloseMoment::WhileItReadsTheFileItSends) {
            file.emplace(folder + "rpc_slow_picture.bmp", [&] { bench.device.close(); });
            p.input.push_back(new Utils::StringProperty(LIBRVK_PARAM_FILENAME,
                                                        Utils::Encodings::to_wchar(file->path(), Utils::Encodings::UTF8)));
        } else {
            closeOnRequest = true;
        }
        EXPECT_EQ(codeOf([&] { bench.device.printPicture(p.input, p.output, p.user); }), LIBRVK_ERROR_NO_CONNECTION);
        EXPECT_FALSE(bench.device.isOpened());
        EXPECT_EQ(bench.server.connections(), 1) << "no new connection after the close";

        // Needed before the reopening: while `silent` is set a CONNECT would get no answer and the
        // device could not open.
        silent = false;
        ASSERT_EQ(bench.open(), 0);
        EXPECT_TRUE(bench.device.isOpened());
        ParametersGuard again;
        EXPECT_EQ(codeOf([&] { bench.device.beep(again.input, again.output, again.user); }), 0);
    }
}

// close() from another thread while a request waits to connect again (its write failed) ends the
// wait at once: the request fails with error 2 and connects no more. Only a close can end this
// pause within ten minutes.
TEST(RpcDevice, ACloseEndsThePauseBeforeARequestConnectsAgain)
{
    RpcBench bench(plainServer);
    // init takes the port over, but the test keeps the pointer to make its next write fail and to
    // ask whether it was closed. It is used only until the device is closed.
    auto *port = new PortClosedByTheCall;
    ASSERT_EQ(bench.open(port), 0);
    ASSERT_TRUE(bench.device.isOpened());
    // Set after the opening, so it holds for the reconnection alone. The pause is so long that the
    // test can end in time only if the close wakes the waiting request.
    bench.device.setReconnectPause(600000);
    const int code = codeOfCallOnAnotherThread(
        [&] {
            port->callHere();
            port->failTheCallsNextWrite();
            ParametersGuard p;
            return codeOf([&] { bench.device.beep(p.input, p.output, p.user); });
        },
        [&] {
            // The device closes its port when the write has failed and before it waits, so this
            // shows that the close below falls into the pause and not before the request has got
            // that far.
            EXPECT_TRUE(port->closedByTheCall()) << "the request did not close its port to connect again";
            bench.device.close();
        });
    EXPECT_EQ(code, LIBRVK_ERROR_NO_CONNECTION);
    EXPECT_FALSE(bench.device.isOpened());
    EXPECT_EQ(bench.server.connections(), 1) << "no new connection after the close";
}

namespace {

// The remote device with its local script registration recorded instead of run.
class RecordingScriptsDevice : public RPCFiscalPrinter {
public:
    using RPCFiscalPrinter::RPCFiscalPrinter;
    // A script marked for a remote call goes on to the real method and so to the server. For the
    // others the name, the type and the code are noted in place of registering the script, and all
    // three have to be in the input, as they are used without a check.
    void uploadDriverScript(const Utils::Properties &input, Utils::Properties &output, const Utils::Properties &user) override
    {
        if (input.getLast(LIBRVK_PARAM_REMOTE_CALL)) {
            RPCFiscalPrinter::uploadDriverScript(input, output, user);
            return;
        }
        uploaded.emplace_back(input.getLast(LIBRVK_PARAM_SCRIPT_NAME)->asString(),
                              input.getLast(LIBRVK_PARAM_SCRIPT_TYPE)->asInteger());
        codes.push_back(input.getLast(LIBRVK_PARAM_SCRIPT_CODE)->asString());
    }
    // The two lists grow together: codes[i] is the text of the script named in uploaded[i].
    std::vector<std::pair<std::wstring, std::uint32_t>> uploaded;
    std::vector<std::wstring> codes;
};

}

TEST(RpcDevice, ScriptFilesOfTheScriptsFolderAreRegisteredLocally)
{
    const std::string folder = privateFolder() + "rpc_scripts";
    std::system(("mkdir -p '" + folder + "'").c_str());
    // The files cover the rules of loading. utils.js is a library; the prefix json_ is taken off
    // and gives a JSON script called "receipt"; a.b.js is named up to its first dot, "a". The
    // empty file and the .txt file must not be registered at all.
    std::ofstream(folder + "/utils.js") << "var u = 1;\nvar v = 2;";
    std::ofstream(folder + "/json_receipt.js") << "execute();";
    std::ofstream(folder + "/a.b.js") << "a();";
    std::ofstream(folder + "/empty.js");
    std::ofstream(folder + "/notes.txt") << "not a script";
    Rvk10::FiscalPrinter::Settings settings = rpcSettings();
    settings.ScriptsPath = Utils::Encodings::to_wchar(folder, Utils::Encodings::UTF8);
    RecordingScriptsDevice device(nullptr, settings);
    ParametersGuard p;
    // The device has not been opened and there is no server, so the loading has to work on local
    // files alone. The scripts are expected in alphabetical order, not in the order in which they
    // were written above.
    device.loadJsonScripts(p.input, p.output, p.user);
    EXPECT_EQ(device.uploaded, (std::vector<std::pair<std::wstring, std::uint32_t>>{
                                   {L"a", LIBRVK_SCRIPT_LIBRARY}, {L"receipt", LIBRVK_SCRIPT_JSON}, {L"utils", LIBRVK_SCRIPT_LIBRARY}}));
    ASSERT_EQ(device.codes.size(), 3u);
    // The file has no line feed after its second line, so the last one here was added in reading.
    // Index 2 is utils.js, the third of the list above.
    EXPECT_EQ(device.codes[2], L"var u = 1;\nvar v = 2;\n") << "each line ends with a line feed";
    EXPECT_EQ(device.loadedScriptsDirectory(), settings.ScriptsPath);
}

TEST(RpcDevice, DriverScriptsRunOnTheServerOnlyWhenAsked)
{
    RpcBench bench(plainServer);
    ASSERT_EQ(bench.open(), 0);
    ParametersGuard p;
    p.input.push_back(new Utils::StringProperty(LIBRVK_PARAM_SCRIPT_CODE, L"1"));
    p.input.push_back(new Utils::IntegerProperty(LIBRVK_PARAM_SCRIPT_TYPE, LIBRVK_SCRIPT_LIBRARY));
    p.input.push_back(new Utils::StringProperty(LIBRVK_PARAM_SCRIPT_NAME, L"lib"));
    // This parameter sends the upload to the server. Without it the upload is the local
    // registration that the test above records.
    p.input.push_back(new Utils::BoolProperty(LIBRVK_PARAM_REMOTE_CALL, true));
    EXPECT_EQ(codeOf([&] { bench.device.uploadDriverScript(p.input, p.output, p.user); }), 0);
    EXPECT_EQ(codeOf([&] { bench.device.getLastDocumentJournal(p.input, p.output, p.user); }), 0);
    std::vector<std::string> methods;
    for (const RpcSeen &packet : bench.of(PT_REQUEST))
        methods.push_back(methodOf(packet));
    // Init's own requests come first in the list, so the two methods are looked for at its end.
    // The check also keeps size() - 2, which is unsigned, from wrapping round when the list is too
    // short.
    ASSERT_GE(methods.size(), 2u);
    EXPECT_EQ(methods[methods.size() - 2], "librvk_upload_driver_script");
    EXPECT_EQ(methods.back(), "librvk_get_last_closed_document");
}
