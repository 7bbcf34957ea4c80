// The driver's own exchanges against the stand-ins of tools/, written by another hand from the
// same descriptions: the marking server and the keys update service (30-byte header), and the
// firmware update server (HTTP).
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <thread>

#include "error_code_of.h"
#include "fake_orbek50_device.h"
#include "private_folder.h"
#include "services/driver_marking_impl.h"
#include "services/fnm_keys_updater.h"
#include "services/updater_worker.h"
#include "standin_process.h"

using namespace ServicesTest;
using namespace Rvk10::FiscalPrinter::Orbek;
namespace Updater = Rvk10::FiscalPrinter::Updater;

namespace {

// A storage that forms the request "REQ" and takes any server body for result 1.
Fields acceptingStorage(const Request &request)
{
    if (request.channel == 'F')
        return {};
    switch (request.command) {
    case 0xB1: return {hex({15, 0})};
    case 0xB5: return {bytes("REQ")};
    // An empty first field answers 0, so an exchange that brought no server body cannot pass for
    // the accepted result 1.
    case 0xB6: return {request.fields[0].empty() ? hex({0}) : hex({1})};
    default: return {hex({1})};
    }
}

DriverMarkingImpl::ExchangeSettings standInExchange()
{
    DriverMarkingImpl::ExchangeSettings settings;
    settings.connectTimeoutMs = 3000;
    settings.readTimeoutMs = 1000;
    return settings;
}

// One validation as a test drives it: begin() first, then status(), which leaves its outputs in
// the fields for the checks. Both return the code codeOf() gives, and 0 is what the tests expect
// of success.
struct Validation {
    int begin(DriverMarkingImpl &impl, bool wait)
    {
        std::uint32_t result = 0, offline = 0;
        // The outputs of the start itself are dropped; the tests judge a validation by what
        // status() reads afterwards.
        return codeOf([&] { impl.beginValidation(1, bytes("0104600439931256215abc"), wait, false, 0, 0, {}, result, offline, 5000, false); });
    }
    int status(DriverMarkingImpl &impl)
    {
        return codeOf([&] { impl.getValidationStatus(ready, sent, onlineError, onlineResult, tlvs); });
    }
    bool ready = false, sent = false;
    std::uint32_t onlineError = 0, onlineResult = 0;
    std::vector<Rvk10::Utils::TLV> tlvs;
};

}

TEST(StandInExchange, MarkingServer)
{
    StandInProcess server(FS_EXCHANGE_STANDIN, {"--service", "marking"});
    if (!server.started())
        GTEST_SKIP() << "the marking server stand-in did not start";
    // Declared before `impl`, which keeps a pointer to it, so the device is destroyed after its
    // user.
    FakeOrbek50Device device;
    device.handler = acceptingStorage;
    DriverMarkingImpl impl(&device, L"127.0.0.1", server.port(), L"9999078900012345", standInExchange());
    Validation accepted;
    ASSERT_EQ(accepted.begin(impl, true), 0);
    ASSERT_EQ(accepted.status(impl), 0);
    EXPECT_TRUE(accepted.sent);
    EXPECT_EQ(accepted.onlineResult, 1u);
    // Copied before accept(), since any further device command could change which request is last.
    const CmdBuf body = device.requests.back().fields[0];
    // 20 bytes are the 4 of "ISM1" and 16 of digest.
    ASSERT_EQ(body.size(), 20u) << "the stand-in's body: ISM1 and a digest";
    EXPECT_EQ(body.left(4), bytes("ISM1"));
    std::uint32_t result = 0;
    ASSERT_EQ(codeOf([&] { impl.accept(result); }), 0);

    // Queued requests share one connection; the stand-in sees each whole.
    for (int i = 0; i < 3; ++i) {
        // A new object each round, so flags set by an earlier status() cannot carry over.
        Validation queued;
        ASSERT_EQ(queued.begin(impl, false), 0);
        ASSERT_EQ(queued.status(impl), 0);
        ASSERT_EQ(codeOf([&] { impl.decline(); }), 0);
    }
    // The loop ends on readiness or after 10 seconds, and the check below it tells the two apart.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!impl.checkValidationsReady() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_TRUE(impl.checkValidationsReady());
    impl.endValidations();
    bool anyViolation = false;
    int messages = 0;
    // The answer ends with a status line, which is not JSON; lines that do not open with a brace
    // are left out of the count.
    for (const std::string &line : server.control("requests")) {
        if (line.front() != '{')
            continue;
        ++messages;
        // Both spacings of an empty JSON list are accepted. A message without the "violations" key
        // counts as a violation too.
        anyViolation = anyViolation || (line.find("\"violations\": []") == std::string::npos
                                            && line.find("\"violations\":[]") == std::string::npos);
    }
    // One waited validation and three queued ones.
    EXPECT_EQ(messages, 4);
    EXPECT_FALSE(anyViolation) << "the stand-in found the messages as described";

    // Switched only after the messages are counted. From here begin() still returns 0, and the
    // failed exchange shows in the status.
    ASSERT_EQ(server.control("mode close").back(), "OK");
    Validation silent;
    ASSERT_EQ(silent.begin(impl, true), 0);
    EXPECT_EQ(silent.status(impl), LIBRVK_ERROR_OFD_EXCHANGE);
}

TEST(StandInExchange, KeysUpdateService)
{
    StandInProcess service(FS_EXCHANGE_STANDIN, {"--service", "keys"});
    if (!service.started())
        GTEST_SKIP() << "the keys update stand-in did not start";
    // The pointer start() returns is owned here and released at the end of the test.
    std::unique_ptr<Rvk10::FiscalPrinter::Ofd::FnmKeysUpdater> updater(Rvk10::FiscalPrinter::Ofd::FnmKeysUpdater::start(
        L"127.0.0.1", static_cast<std::uint16_t>(service.port()), L"9999078900012345", bytes("KEYS REQUEST")));
    const auto result = updater->join();
    EXPECT_EQ(result.code, 0);
    ASSERT_EQ(result.answer.size(), 20u);
    EXPECT_EQ(result.answer.left(4), bytes("KEY1"));
}

namespace {

// Backend and worker refer to each other: the worker is built on the backend, then `worker` is
// set, which must happen before forceUpdate() can run.
struct StandInBackend : Updater::IUpdaterBackend {
    Updater::UpdaterWorker *worker = nullptr;
    CmdBuf flashed;
    int updates = 0;
    bool fillDeviceInfo(DeviceInfo &info) override
    {
        info.id = L"00106700000777";
        info.platform = 2;
        info.model = 76;
        info.app = L"5.8.10";
        return true;
    }
    void forceUpdate() override
    {
        // Counted before the image is fetched, so an attempt whose getFW() fails is counted as
        // well.
        ++updates;
        if (!worker->getFW(L"00106700000777", flashed))
            throw Rvk10::Utils::Exception(LIBRVK_ERROR_NOT_SUPPORTED, L"");
        worker->startUpdate(L"00106700000777");
        worker->finishUpdate(false, L"00106700000777", L"ПО обновлено");
    }
    void setUpdateTID(std::uint64_t) override {}
};

// Two digits make one byte: "0aff" gives 0x0A, 0xFF. A last unpaired digit is ignored, and empty
// text gives an empty buffer.
CmdBuf fromHex(const std::string &text)
{
    CmdBuf bytes;
    for (std::size_t i = 0; i + 1 < text.size(); i += 2)
        bytes.push_back(static_cast<unsigned char>(std::stoi(text.substr(i, 2), nullptr, 16)));
    return bytes;
}

}

TEST(StandInExchange, FirmwareUpdateServer)
{
    StandInProcess server(UPDATE_STANDIN, {});
    if (!server.started())
        GTEST_SKIP() << "the update server stand-in did not start";
    const UpdaterSettings updaterSettings("standin_global_settings.json", server.port());
    StandInBackend backend;
    Updater::UpdaterWorker worker(&backend);
    backend.worker = &worker;

    ASSERT_EQ(server.control("offer 00106700000777 2 \"5.9.0\" 5000").back(), "OK");
    // Called directly on the test's thread, so the checks can follow without waiting.
    worker.thread_routine();
    EXPECT_EQ(backend.updates, 1);
    const std::vector<std::string> image = server.control("image 00106700000777");
    // At least the line of hex digits and the closing status.
    ASSERT_GE(image.size(), 2u);
    EXPECT_EQ(backend.flashed, fromHex(image[0]));
    EXPECT_EQ(backend.flashed.size(), 5000u);

    // Set before the newer version is offered, so the second run can meet only an altered image.
    ASSERT_EQ(server.control("tamper on").back(), "OK");
    ASSERT_EQ(server.control("offer 00106700000777 2 \"5.9.1\" 5000").back(), "OK");
    worker.thread_routine();
    // The counter is not reset between the runs: another forceUpdate() would make it 2.
    EXPECT_EQ(backend.updates, 1) << "a tampered image is refused";
    EXPECT_FALSE(worker.isNeedUpdateFW(L"00106700000777"));
}
