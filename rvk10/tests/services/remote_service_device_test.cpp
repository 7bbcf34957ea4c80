// The device of a register that runs its own driver service (model 99999), against a service
// on a loopback socket: the request text, the answer's parameters, reconnection with the
// recovery request, files and errors.
#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <future>
#include <gtest/gtest.h>
#include <iterator>
#include <netinet/in.h>
#include <optional>
#include <sstream>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

#include "closed_while_opening.h"
#include "driver_service_stand_in.h"
#include "loopback_listener.h"
#include "error_code_of.h"
#include "private_folder.h"
#include "librvk10.h"
#include "services/remote_detector.h"
#include "services/remote_fiscal_printer.h"
#include "test_handle.h"
#include "transports/tcp_port.h"
#include "utils/array_property.h"
#include "utils/bool_property.h"
#include "utils/date_time_property.h"
#include "utils/double_property.h"
#include "utils/integer_property.h"
#include "utils/mac_property.h"
#include "utils/json_utils.h"
#include "utils/properties.h"
#include "utils/property.h"
#include "utils/string_property.h"
#include "utils/vln_property.h"

using namespace Rvk10::FiscalPrinter::Remote;
using namespace ServicesTest;
namespace Utils = Rvk10::Utils;

namespace {

std::string methodNameOf(const std::string &message)
{
    Json::Value root;
    if (!Utils::JsonUtils::parse(message, root) || !root.isObject())
        return message;
    return root["methodName"].asString();
}

const std::string ServiceSuccess = "{\"data\":{\"params\":[]},\"result\":{\"error\":0,\"description\":\"\"}}";

// The identity the device reads when it starts, and success for everything else.
std::optional<std::string> identityService(const std::string &message)
{
    const std::string method = methodNameOf(message);
    if (method == "librvk_read_model_flags")
        return std::string("{\"data\":{\"params\":[{\"type\":2,\"id\":65736,\"value\":true}]},\"result\":{\"error\":0}}");
    if (method == "librvk_query_data" && message.find("\"value\":16") != std::string::npos)
        return std::string(
            "{\"data\":{\"params\":[{\"type\":3,\"id\":65559,\"value\":\"00106700000999\"}]},\"result\":{\"error\":0}}");
    if (method == "librvk_query_data")
        return std::string("{\"data\":{\"params\":[{\"type\":0,\"id\":65544,\"value\":67}]},\"result\":{\"error\":0}}");
    return ServiceSuccess;
}

// The settings of a handle of model 99999 whose register's service is the stand-in.
std::wstring handleSettings(const DriverServiceStandIn &service)
{
    return L"{\"Model\": 99999, \"Port\": 2, \"IPAddress\": \"127.0.0.1\", \"IPPort\": " + std::to_wstring(service.port())
           + L", \"RemoteTimeout\": 3000}";
}

struct ServiceBench {
    explicit ServiceBench(DriverServiceStandIn::Handler handler, int remoteTimeout = 3000)
        : service(std::move(handler)), device(nullptr, [&] {
              Rvk10::FiscalPrinter::Settings settings;
              settings.RemoteTimeout = remoteTimeout;
              return settings;
          }())
    {
        device.setReconnectPause(0);
    }
    // Opens the device on a new port, or on `port` (which it takes).
    void open(Rvk10::Ports::TcpPort *port = nullptr)
    {
        if (!port)
            port = Rvk10::Ports::TcpPort::create(false, Rvk10::Ports::TcpPort::TAG);
        port->setHost(L"127.0.0.1");
        port->setPort(service.port());
        port->open();
        device.init(99999, port, nullptr, nullptr);
    }
    DriverServiceStandIn service;
    RemoteFiscalPrinter device;
};

struct ServiceParameters {
    ~ServiceParameters()
    {
        input.reset();
        output.reset();
    }
    Utils::Properties input, output, user;
};

}

TEST(RemoteServiceDevice, RequestTexts)
{
    const std::string picture = privateFolder() + "service_picture.bmp";
    std::ofstream(picture, std::ios::binary) << "BM12";
    const std::wstring pictureName = Utils::Encodings::to_wchar(picture, Utils::Encodings::UTF8);
    struct Case {
        const char *name;
        std::function<void(Utils::Properties &)> fill;
        bool write;
        std::string text;
    };
    const Case cases[] = {
        {"no parameters", [](Utils::Properties &) {}, false,
         R"({"methodName":"librvk_beep","params":[],"type":"methodCall"})"},
        {"every kind of value",
         [](Utils::Properties &in) {
             in.push_back(new Utils::IntegerProperty(65598, 4000000000u));
             in.push_back(new Utils::DoubleProperty(65600, 12.5));
             in.push_back(new Utils::BoolProperty(65601, true));
             in.push_back(new Utils::StringProperty(1021, L"Кассир"));
             in.push_back(new Utils::ArrayProperty(65602, Utils::CmdBuf(std::vector<unsigned char>{0, 127, 255})));
             in.push_back(new Utils::DateTimeProperty(65603, 1700000000));
         },
         false,
         R"({"methodName":"librvk_beep","params":[{"id":65598,"type":0,"value":4000000000},)"
         R"({"id":65600,"type":1,"value":12.5},{"id":65601,"type":2,"value":true},)"
         R"({"id":1021,"type":3,"value":"Кассир"},{"id":65602,"type":4,"value":[0,127,255]},)"
         R"({"id":65603,"type":5,"value":1700000000}],"type":"methodCall"})"},
        {"a file sent", [&](Utils::Properties &in) { in.push_back(new Utils::StringProperty(LIBRVK_PARAM_FILENAME, pictureName)); },
         false, R"({"methodName":"librvk_beep","params":[{"id":65585,"type":3,"value":"Qk0xMg==","write":false}],"type":"methodCall"})"},
        {"a file asked back", [&](Utils::Properties &in) { in.push_back(new Utils::StringProperty(LIBRVK_PARAM_FILENAME, pictureName)); },
         true, R"({"methodName":"librvk_beep","params":[{"id":65585,"type":3,"write":true}],"type":"methodCall"})"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Utils::Properties input;
        c.fill(input);
        const std::string text = RemoteFiscalPrinter::requestText("librvk_beep", input, c.write);
        input.reset();
        Json::Value got, expected;
        ASSERT_TRUE(Utils::JsonUtils::parse(text, got)) << text;
        ASSERT_TRUE(Utils::JsonUtils::parse(c.text, expected));
        EXPECT_EQ(got, expected) << text;
        EXPECT_EQ(text.find('\n'), std::string::npos) << "one compact line";
    }
    Utils::Properties missing;
    missing.push_back(new Utils::StringProperty(LIBRVK_PARAM_FILENAME, pictureName + L".gone"));
    EXPECT_EQ(codeOf([&] { RemoteFiscalPrinter::requestText("librvk_upload_picture_from_file", missing, false); }),
              LIBRVK_ERROR_FILE_NOT_FOUND);
    missing.reset();
}

TEST(RemoteServiceDevice, RemoteTimeoutIsClamped)
{
    const std::pair<int, int> timeouts[] = {{0, 600000}, {900000, 600000}, {899999, 899999}, {1, 1}, {-5, 600000}};
    for (const auto &[setting, used] : timeouts) {
        ServiceBench bench(identityService, setting);
        bench.open();
        EXPECT_EQ(bench.device.remoteTimeoutMs(), used) << setting;
        EXPECT_EQ(bench.device.port()->timeout(), used);
    }
}

TEST(RemoteServiceDevice, InitReadsIdentityAndAnswersBecomeOutputs)
{
    ServiceBench bench([](const std::string &message) -> std::optional<std::string> {
        if (methodNameOf(message) == "librvk_open_shift")
            return std::string(R"({"data":{"params":[{"type":0,"id":65598,"value":12},{"type":1,"id":2,"value":1.25},)"
                               R"({"type":2,"id":3,"value":true},{"type":3,"id":4,"value":"Смена"},)"
                               R"({"type":4,"id":5,"value":[1,300,255]},{"type":4,"id":6,"value":[1],"subType":"macArray"},)"
                               R"({"type":4,"id":7,"value":[2],"subType":"vln"},{"type":5,"id":8,"value":1700000000},)"
                               R"({"type":9,"id":9,"value":1}]},"result":{"error":0,"description":""}})");
        if (methodNameOf(message) == "librvk_report")
            return std::string(R"({"data":{"params":[{"type":0,"id":10,"value":1}]},"result":{"error":68,"description":"Смена не открыта"}})");
        if (methodNameOf(message) == "librvk_cut")
            return std::string("not json");
        return identityService(message);
    });
    bench.open();
    EXPECT_EQ(bench.device.getDevicePlatform(), Rvk10::FiscalPrinter::FiscalPrinter::Platform50);
    EXPECT_EQ(bench.device.getSerialNumber(), L"00106700000999");
    EXPECT_EQ(bench.device.getDeviceModel(), 67);
    EXPECT_EQ(bench.device.getPortType(), LIBRVK_PORT_TCPIP);

    {
        ServiceParameters p;
        ASSERT_EQ(codeOf([&] { bench.device.openShift(p.input, p.output, p.user); }), 0);
        ASSERT_EQ(p.output.size(), 8u) << "a type the driver does not know is skipped";
        const auto &out = p.output.list();
        EXPECT_EQ(out[0]->asInteger(), 12u);
        EXPECT_DOUBLE_EQ(out[1]->asDouble(), 1.25);
        EXPECT_TRUE(out[2]->asBool());
        EXPECT_EQ(out[3]->asString(), L"Смена");
        EXPECT_EQ(out[4]->asArray(), Utils::CmdBuf(std::vector<unsigned char>{1, 44, 255})) << "bytes modulo 256";
        EXPECT_EQ(out[4]->subType(), 0);
        EXPECT_NE(dynamic_cast<Utils::MACProperty *>(out[5]), nullptr);
        EXPECT_NE(dynamic_cast<Utils::VLNProperty *>(out[6]), nullptr);
        EXPECT_EQ(out[7]->asTime_t(), 1700000000);
    }
    {
        ServiceParameters p;
        std::wstring description;
        EXPECT_EQ(codeOf([&] { bench.device.report(p.input, p.output, p.user); }, &description), 68);
        EXPECT_EQ(description, L"Смена не открыта");
        EXPECT_EQ(p.output.size(), 1u) << "the answer's parameters stay beside the error";
    }
    {
        ServiceParameters p;
        EXPECT_EQ(codeOf([&] { bench.device.cut(p.input, p.output, p.user); }), LIBRVK_ERROR_NO_CONNECTION);
    }
    {
        ServiceParameters p;
        p.input.push_back(new Utils::StringProperty(LIBRVK_PARAM_MAPPING_KEY, L"GuiParametersMapping"));
        EXPECT_EQ(codeOf([&] { bench.device.getSettingMapping(p.input, p.output, p.user); }), 0);
        EXPECT_EQ(methodNameOf(bench.service.messages().back()), "librvk_util_mapping");
    }
    {
        ServiceParameters p;
        p.input.push_back(new Utils::StringProperty(LIBRVK_PARAM_SCRIPT_CODE, L"1"));
        p.input.push_back(new Utils::BoolProperty(LIBRVK_PARAM_REMOTE_CALL, true));
        EXPECT_EQ(codeOf([&] { bench.device.execDriverScript(p.input, p.output, p.user); }), 0);
        EXPECT_EQ(methodNameOf(bench.service.messages().back()), "librvk_exec_driver_script");
    }
    const std::vector<std::string> messages = bench.service.messages();
    ASSERT_GE(messages.size(), 3u);
    EXPECT_EQ(methodNameOf(messages[0]), "librvk_read_model_flags");
    EXPECT_EQ(methodNameOf(messages[1]), "librvk_query_data");
    EXPECT_EQ(methodNameOf(messages[2]), "librvk_query_data");
}

TEST(RemoteServiceDevice, LostAnswerIsFetchedAfterReconnecting)
{
    bool dropped = false;
    ServiceBench bench([&](const std::string &message) -> std::optional<std::string> {
        if (methodNameOf(message) == "librvk_beep" && !dropped) {
            dropped = true;
            return std::nullopt;
        }
        if (message == "getLastResult")
            return std::string(R"({"data":{"params":[{"type":0,"id":65598,"value":5}]},"result":{"error":0}})");
        return identityService(message);
    });
    bench.open();
    ServiceParameters p;
    ASSERT_EQ(codeOf([&] { bench.device.beep(p.input, p.output, p.user); }), 0);
    ASSERT_EQ(p.output.size(), 1u);
    EXPECT_EQ(p.output.list()[0]->asInteger(), 5u);
    EXPECT_EQ(bench.service.connections(), 2);
    EXPECT_EQ(bench.service.messages().back(), "getLastResult");
}

TEST(RemoteServiceDevice, PicturesTravelAsBase64)
{
    const std::string folder = privateFolder();
    const std::string target = folder + "service_download.bmp";
    std::ofstream(target, std::ios::binary) << "old content that is longer";
    ServiceBench bench([](const std::string &message) -> std::optional<std::string> {
        if (methodNameOf(message) == "librvk_download_picture")
            return std::string(R"({"data":{"params":[{"type":3,"id":65585,"value":"Qk0xMg=="},{"type":0,"id":1,"value":2}]},)"
                               R"("result":{"error":0}})");
        return identityService(message);
    });
    bench.open();
    ServiceParameters p;
    p.input.push_back(new Utils::StringProperty(LIBRVK_PARAM_FILENAME, Utils::Encodings::to_wchar(target, Utils::Encodings::UTF8)));
    ASSERT_EQ(codeOf([&] { bench.device.downloadPicture(p.input, p.output, p.user); }), 0);
    ASSERT_EQ(p.output.size(), 1u) << "the file's content is no output";
    Json::Value request;
    ASSERT_TRUE(Utils::JsonUtils::parse(bench.service.messages().back(), request));
    EXPECT_TRUE(request["params"][0]["write"].asBool());
    EXPECT_FALSE(request["params"][0].isMember("value"));
    std::ifstream file(target, std::ios::binary);
    EXPECT_EQ(std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>()), "BM12");
}

TEST(RemoteServiceDevice, HandleOfModel99999OpensThroughTheService)
{
    DriverServiceStandIn service(identityService);
    TestHandle handle;
    ASSERT_EQ(librvk_set_settings(handle, handleSettings(service).c_str()), 0) << handle.code();
    ASSERT_EQ(librvk_open(handle), 0) << handle.code() << " " << std::string(handle.description().begin(), handle.description().end());
    ASSERT_EQ(librvk_open_shift(handle), 0);
    EXPECT_EQ(methodNameOf(service.messages().back()), "librvk_open_shift");
    librvk_close(handle);

    TestHandle serial;
    ASSERT_EQ(librvk_set_settings(serial, L"{\"Model\": 99999, \"Port\": 0, \"ComFile\": \"/dev/null\"}"), 0);
    EXPECT_EQ(librvk_open(serial), -1);
    EXPECT_EQ(serial.code(), LIBRVK_ERROR_INVALID_SETTINGS);
    EXPECT_EQ(serial.description(), L"Способ связи с ККТ не поддерживается");
}

namespace {

// Whether a connection of this network namespace to the loopback port is still being made
// (its SYN sent, no answer yet).
bool connectingTo(int port)
{
    std::ifstream table("/proc/net/tcp");
    std::string line;
    std::getline(table, line);
    char wanted[16];
    std::snprintf(wanted, sizeof wanted, ":%04X", port);
    while (std::getline(table, line)) {
        std::istringstream fields(line);
        std::string slot, local, remote, state;
        fields >> slot >> local >> remote >> state;
        if (state == "02" && remote.size() > 5 && remote.compare(remote.size() - 5, 5, wanted) == 0)
            return true;
    }
    return false;
}

// Serves the connections of `listener` one at a time as the service of identityService does,
// until the listener closes.
void serveIdentity(LoopbackListener &listener)
{
    for (int client; (client = listener.accept()) >= 0;) {
        std::string message;
        for (char byte = 0; ::recv(client, &byte, 1, 0) == 1;) {
            if (byte != 0) {
                message.push_back(byte);
                continue;
            }
            const std::optional<std::string> answer = identityService(message);
            ::send(client, answer->c_str(), answer->size() + 1, MSG_NOSIGNAL);
            message.clear();
        }
        ::close(client);
    }
}

}

// librvk_close from another thread while the handle connects to the service ends the connect:
// the open fails at once and the handle stays closed, even when the service takes connections
// again right after; the next open connects.
TEST(RemoteServiceDevice, AHandleClosedWhileItConnectsToTheServiceStaysClosedAndOpensAgain)
{
    // A listener whose queue is full: the handle's connection hangs until the queue is emptied.
    LoopbackListener full(0);
    const int filler = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(full.port()));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::connect(filler, reinterpret_cast<const sockaddr *>(&address), sizeof address), 0);
    TestHandle handle;
    const std::wstring settings = L"{\"Model\": 99999, \"Port\": 2, \"IPAddress\": \"127.0.0.1\", \"IPPort\": "
                                  + std::to_wstring(full.port()) + L", \"RemoteTimeout\": 3000}";
    ASSERT_EQ(librvk_set_settings(handle, settings.c_str()), 0) << handle.code();
    auto *detector = dynamic_cast<RemoteDetector *>(driverOf(handle).detector());
    ASSERT_NE(detector, nullptr);
    detector->device()->setReconnectPause(0);

    auto opening = std::async(std::launch::async, [&] { return librvk_open(handle); });
    // A generous safety net only: the connection is normally seen at once.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!connectingTo(full.port()) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_TRUE(connectingTo(full.port())) << "the handle's connection was not seen being made";
    EXPECT_EQ(librvk_close(handle), 0);
    // The service takes connections again: an open that the close did not end would now go on.
    ::close(filler);
    std::thread service([&] { serveIdentity(full); });
    EXPECT_EQ(opening.get(), -1);
    EXPECT_EQ(handle.code(), LIBRVK_ERROR_NO_CONNECTION);
    EXPECT_EQ(librvk_is_opened(handle), 0);
    EXPECT_FALSE(detector->device()->isOpened());

    ASSERT_EQ(librvk_open(handle), 0) << handle.code();
    EXPECT_EQ(librvk_is_opened(handle), 1);
    EXPECT_EQ(librvk_close(handle), 0);
    full.close();
    service.join();
}

// close() from another thread during a command, before its request is written or while it waits
// for the answer, leaves the device closed: the command fails with error 2 without connecting
// again, and the device opens again after.
TEST(RemoteServiceDevice, ACommandClosedFromAnotherThreadDoesNotConnectAgain)
{
    for (const auto &c : closeMoments) {
        SCOPED_TRACE(c.name);
        std::atomic<RemoteFiscalPrinter *> device{nullptr};
        std::atomic<bool> closeOnRequest{false};
        ServiceBench bench([&](const std::string &message) -> std::optional<std::string> {
            if (methodNameOf(message) == "librvk_print_picture" && closeOnRequest.exchange(false)) {
                device.load()->close();
                return std::nullopt;
            }
            return identityService(message);
        });
        device = &bench.device;
        bench.open();
        ASSERT_TRUE(bench.device.isOpened());
        ServiceParameters p;
        std::optional<FileReadMeanwhile> file;
        if (c.moment == CloseMoment::WhileItReadsTheFileItSends) {
            file.emplace(privateFolder() + "service_slow_picture.bmp", [&] { bench.device.close(); });
            p.input.push_back(new Utils::StringProperty(LIBRVK_PARAM_FILENAME,
                                                        Utils::Encodings::to_wchar(file->path(), Utils::Encodings::UTF8)));
        } else {
            closeOnRequest = true;
        }
        EXPECT_EQ(codeOf([&] { bench.device.doCommand("librvk_print_picture", p.input, p.output, p.user, false); }),
                  LIBRVK_ERROR_NO_CONNECTION);
        EXPECT_FALSE(bench.device.isOpened());
        EXPECT_EQ(bench.service.connections(), 1) << "no new connection after the close";

        bench.open();
        EXPECT_TRUE(bench.device.isOpened());
        ServiceParameters again;
        EXPECT_EQ(codeOf([&] { bench.device.beep(again.input, again.output, again.user); }), 0);
    }
}

// close() from another thread while a command waits to connect again (the service closed the
// connection unanswered) ends the wait at once: the command fails with error 2 and connects no
// more. Only a close can end this pause within ten minutes.
TEST(RemoteServiceDevice, ACloseEndsThePauseBeforeACommandConnectsAgain)
{
    ServiceBench bench([](const std::string &message) -> std::optional<std::string> {
        if (methodNameOf(message) == "librvk_beep")
            return std::nullopt;
        return identityService(message);
    });
    auto *port = new PortClosedByTheCall;
    bench.open(port);
    ASSERT_TRUE(bench.device.isOpened());
    bench.device.setReconnectPause(600000);
    const int code = codeOfCallOnAnotherThread(
        [&] {
            port->callHere();
            ServiceParameters p;
            return codeOf([&] { bench.device.beep(p.input, p.output, p.user); });
        },
        [&] {
            EXPECT_TRUE(port->closedByTheCall()) << "the command did not close its port to connect again";
            bench.device.close();
        });
    EXPECT_EQ(code, LIBRVK_ERROR_NO_CONNECTION);
    EXPECT_FALSE(bench.device.isOpened());
    EXPECT_EQ(bench.service.connections(), 1) << "no new connection after the close";
}

// librvk_close may come from another thread at any moment of an open: while the connection to
// the service is made, while the device takes it over (and lets go of the one before), or while it
// reads the register's identity. Each round closes the handle over and over until its open has
// returned; the handle ends closed and opens again.
TEST(RemoteServiceDevice, AHandleClosedFromAnotherThreadWhileItOpensEndsClosedAndOpensAgain)
{
    DriverServiceStandIn service(identityService);
    TestHandle handle;
    ASSERT_EQ(librvk_set_settings(handle, handleSettings(service).c_str()), 0) << handle.code();
    auto *detector = dynamic_cast<RemoteDetector *>(driverOf(handle).detector());
    ASSERT_NE(detector, nullptr);
    detector->device()->setReconnectPause(0);
    closeOverAndOverWhileItOpens(handle, 8);
    ASSERT_EQ(librvk_open(handle), 0) << handle.code();
    EXPECT_EQ(librvk_is_opened(handle), 1);
    ASSERT_EQ(librvk_open_shift(handle), 0) << handle.code();
    EXPECT_EQ(methodNameOf(service.messages().back()), "librvk_open_shift");
    EXPECT_EQ(librvk_close(handle), 0);
}
