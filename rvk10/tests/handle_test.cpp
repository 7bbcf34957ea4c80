// The driver handle and the registry: configuration, the method bracket, the driver lock,
// single settings, parameter logging, model lists and the usage statistics switch.
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <future>
#include <gtest/gtest.h>
#include <json/value.h>
#include <sstream>
#include <thread>

#include "fiscal_printer/fiscal_printer.h"
#include "fiscal_printer/fiscal_printer_detector.h"
#include "fiscal_printer/fiscal_printer_handle.h"
#include "fiscal_printer/handles.h"
#include "fiscal_printer/model_table.h"
#include "fiscal_printer/stub_detector.h"
#include "fiscal_printer/stub_device.h"
#include "fiscal_printer/usage_statistics.h"
#include "services/remote_detector.h"
#include "services/rpc_detector.h"
#include "test_handle.h"
#include "utils/bool_property.h"
#include "utils/exception.h"
#include "utils/integer_property.h"
#include "utils/os_utils.h"
#include "utils/routine.h"
#include "utils/string_property.h"

using namespace Rvk10;
using FiscalPrinter::FiscalPrinterHandle;

namespace {

// The whole log as written so far, earlier tests' lines included if they went to the same file. A
// file that cannot be opened gives an empty text.
std::string logText()
{
    std::ifstream file(Utils::OSUtils::documentsFilePath("suite10/logs/rvk10.log"));
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

FiscalPrinter::Settings localSettings(int model = LIBRVK_MODEL_AUTO)
{
    FiscalPrinter::Settings settings;
    settings.Model = model;
    settings.IPAddress = L"127.0.0.1";
    return settings;
}

}

// Ids are labels and need not be unique: two handles share "A" here, and a handle is told from
// another by its pointer alone.
TEST(Registry, CreateFindDestroy)
{
    Handles registry;
    void *first = registry.create(nullptr, false);
    void *second = registry.create(L"A", true);
    void *third = registry.create(L"A", false);
    // The ids come in order of creation, a null id reads as an empty one, and a shared id is
    // listed once for each handle.
    EXPECT_EQ(registry.getAllIds(), (std::vector<std::wstring>{L"", L"A", L"A"}));
    EXPECT_EQ(registry.findHandle(second).id(), L"A");
    // The library's own code may name a live handle by its object.
    FiscalPrinterHandle *object = registry.findHandle(third).handle();
    ASSERT_NE(object, nullptr);
    EXPECT_NE(static_cast<void *>(object), third) << "a caller is never given the object's address";
    EXPECT_EQ(registry.findHandle(object).handle(), object);
    // The address of a local variable stands for a pointer the registry never gave out: lookups
    // answer with an invalid handle and an empty id, and destroy ignores it.
    int foreign = 0;
    EXPECT_FALSE(registry.findHandle(&foreign).isValid());
    EXPECT_EQ(registry.findHandle(&foreign).id(), L"");
    registry.destroy(&foreign);
    registry.destroy(second);
    // Destroying a handle twice does nothing the second time: three were made and one is gone, so
    // two remain.
    registry.destroy(second);
    EXPECT_EQ(registry.size(), 2u);
    registry.destroy(first);
    registry.destroy(third);
    EXPECT_TRUE(registry.isEmpty());
}

// A call holds the object it works on: a destroy meanwhile refuses the handle at once, and
// the object goes (on a thread of its own) once the call lets go of it.
TEST(Registry, AHandleDestroyedDuringACallGoesWhenTheCallReturns)
{
    Handles *registry = handles();
    // This is the library's shared registry, which may hold other handles, so sizes are compared
    // with this count and not with zero.
    const std::size_t before = registry->size();
    void *handle = registry->create(L"held", false);
    // The shared pointer plays the part of a call in progress: the object lives on for as long as
    // it is held.
    std::shared_ptr<FiscalPrinterHandle> call = registry->findObject(handle);
    ASSERT_NE(call, nullptr);
    // Good only while `call` holds the object, so it is not used after the reset below.
    FiscalPrinterHandle *object = call.get();

    registry->destroy(handle);
    EXPECT_EQ(registry->findObject(handle), nullptr) << "a new call finds no handle";
    EXPECT_EQ(registry->findHandle(handle).handle(), object) << "the library's own code still names it";
    EXPECT_EQ(registry->size(), before + 1);
    EXPECT_FALSE(object->isOpened());
    // An open the call makes from here (one that had begun when the destroy came, and had not
    // yet reached the register) ends at once instead of waiting for the register.
    try {
        object->open();
        ADD_FAILURE() << "a destroyed handle opened";
    } catch (const Utils::Exception &refused) {
        EXPECT_EQ(refused.code(), LIBRVK_ERROR_NO_CONNECTION);
    }
    EXPECT_FALSE(object->isOpened());
    // A repeated destroy while the object is still held must not count it out twice: the size has
    // to come back to `before` and not go below it.
    registry->destroy(handle);

    call.reset();
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    // The object is removed on another thread, so the size is polled; the limit turns a removal
    // that never comes into a failed check instead of a hang.
    while (registry->size() != before && std::chrono::steady_clock::now() < limit)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_EQ(registry->size(), before);
    EXPECT_FALSE(registry->findHandle(handle).isValid());
}

// The settings decide which detector a handle gets, and each reset replaces it: a remote server
// address gives an RPCDetector, the host terminal model a RemoteDetector. The dynamic_casts check
// the choice.
TEST(Handle, NewHandleAndConfiguration)
{
    TestHandle handle;
    FiscalPrinterHandle &driver = driverOf(handle);
    EXPECT_FALSE(driver.isOpened());
    EXPECT_EQ(driver.errorCode(), 0);
    EXPECT_FALSE(driver.isLockDriver());
    EXPECT_EQ(librvk_get_param_int(handle, LIBRVK_PARAM_MODE), 0u);
    EXPECT_EQ(driver.singleSetting(L"Model"), L"500");
    EXPECT_EQ(driver.singleSetting(L"AutoReconnect"), L"1");

    try {
        driver.reset(localSettings(123456));
        FAIL();
    } catch (const Utils::Exception &e) {
        EXPECT_EQ(e.code(), 9);
        EXPECT_EQ(e.description(), L"Неизвестная модель - 123456");
    }
    // The refused reset has left the earlier settings in force.
    EXPECT_EQ(driver.singleSetting(L"Model"), L"500");
    FiscalPrinter::Settings journal = localSettings();
    journal.UseDocumentsJournal = true;
    // The documents journal is refused while no remote server address is set; the same settings
    // are taken once the address is added below.
    EXPECT_THROW(driver.reset(journal), Utils::Exception);
    // Nothing listens on this loopback address: the remote server's detector reports it gone.
    journal.RemoteServerAddr = L"127.0.37.99";
    journal.RemoteServerConnectionTimeout = 2000;
    driver.reset(journal);
    EXPECT_NE(dynamic_cast<FiscalPrinter::Remote::RPCDetector *>(driver.detector()), nullptr);
    EXPECT_EQ(librvk_open(handle), -1);
    EXPECT_EQ(handle.code(), LIBRVK_ERROR_NO_CONNECTION);
    EXPECT_FALSE(driver.isOpened());
    driver.reset(localSettings(FiscalPrinter::ModelTable::HOST_TERMINAL_MODEL));
    EXPECT_NE(dynamic_cast<FiscalPrinter::Remote::RemoteDetector *>(driver.detector()), nullptr);
    driver.reset(localSettings(57));
    EXPECT_EQ(librvk_open(handle), 0);
    EXPECT_EQ(librvk_is_opened(handle), 1);
}

// librvk_close may come from another thread during any call, also one that sets settings and so
// replaces what the close uses (the connection's detector). Every setting takes, each close
// succeeds, and the handle opens on the settings set last.
TEST(Handle, SettingsSetWhileAnotherThreadClosesTheHandleAllTakeEffect)
{
    TestHandle handle;
    // `closing` turns true after the first close has returned; `setting` keeps the closer looping
    // until the last settings are in.
    std::atomic<bool> closing{false};
    std::atomic<bool> setting{true};
    std::thread closer([&] {
        while (setting) {
            EXPECT_EQ(librvk_close(handle), 0);
            closing = true;
        }
    });
    // Without this wait all the rounds could be over before the closer thread had started, and
    // nothing would overlap.
    while (!closing)
        std::this_thread::yield();
    // The two texts differ in model and in port, so each round replaces the settings of the one
    // before. The last round is 199, an odd number, so the second text (model 500, port 2) is the
    // one expected at the end.
    const wchar_t *const settings[] = {L"{\"Model\": 57, \"Port\": 2, \"IPAddress\": \"127.0.0.1\", \"IPPort\": 1}",
                                       L"{\"Model\": 500, \"Port\": 2, \"IPAddress\": \"127.0.0.1\", \"IPPort\": 2}"};
    for (int round = 0; round < 200; ++round)
        ASSERT_EQ(librvk_set_settings(handle, settings[round % 2]), 0) << round << ": " << handle.code();
    setting = false;
    closer.join();
    EXPECT_EQ(driverOf(handle).detector()->settings().Model, 500);
    EXPECT_EQ(driverOf(handle).detector()->settings().IPPort, 2);
    EXPECT_EQ(librvk_open(handle), 0) << handle.code();
    EXPECT_EQ(librvk_is_opened(handle), 1);
}

// Single settings work in two steps: setSingleSetting changes a staged value, which singleSetting
// reads back, and applySingleSettings carries the staged values over to the detector.
TEST(Handle, SingleSettingsAreAppliedAsTheyStand)
{
    TestHandle handle;
    FiscalPrinterHandle &driver = driverOf(handle);
    EXPECT_EQ(driver.singleSetting(L"Unknown"), L"");
    driver.setSingleSetting(L"Model", L"57");
    EXPECT_EQ(driver.singleSetting(L"Model"), L"57");
    // Still the old model: the staged 57 has not been applied.
    EXPECT_EQ(driver.detector()->settings().Model, 500);
    driver.setSingleSetting(L"AutoReconnect", L"true");
    driver.setSingleSetting(L"RemoteServerAddr", L"");
    driver.applySingleSettings();
    EXPECT_EQ(driver.detector()->settings().Model, 57);
    // The text "true" does not switch the setting on: it is applied as false and then reads back
    // as "0", while a setting that is on reads as "1".
    EXPECT_FALSE(driver.detector()->settings().AutoReconnect);
    EXPECT_EQ(driver.singleSetting(L"AutoReconnect"), L"0");
    driver.setSingleSetting(L"Model", L"not a model");
    EXPECT_THROW(driver.applySingleSettings(), Utils::Exception);
    // An apply that throws leaves the detector on the last model that was accepted, 57.
    EXPECT_EQ(driver.detector()->settings().Model, 57);
}

// A method that runs through the bracket uses up the input and user parameters and sets the last
// error, even when it fails, as beep does here on a handle that was not opened.
TEST(Handle, MethodBracketConsumesParametersAndKeepsTheLastError)
{
    TestHandle handle;
    librvk_set_param_int(handle, LIBRVK_PARAM_FREQUENCY, 1);
    librvk_set_user_param_int(handle, 5, 1);
    EXPECT_EQ(librvk_beep(handle), -1);
    EXPECT_EQ(handle.code(), 1);
    EXPECT_TRUE(driverOf(handle).inputProperties().empty());
    EXPECT_TRUE(driverOf(handle).userProperties().empty());
    EXPECT_TRUE(driverOf(handle).outputProperties().empty());
    librvk_set_param_int(handle, LIBRVK_PARAM_FREQUENCY, 1);
    // This call stays outside the bracket: it returns 0, yet the error of the earlier beep is
    // still 1 and the frequency set above is not consumed.
    EXPECT_EQ(librvk_external_device_read_data(handle), 0);
    EXPECT_EQ(handle.code(), 1);
    EXPECT_EQ(driverOf(handle).inputProperties().size(), 1u);
}

TEST(Handle, DriverLockMakesMethodsWaitOrFail)
{
    TestHandle handle;
    FiscalPrinterHandle &driver = driverOf(handle);
    ASSERT_EQ(librvk_open(handle), 0);
    // With the last argument true, a method called under the lock fails at once; the second half
    // of the test passes false, and the method waits.
    driver.lockDriver(false, false, true);
    EXPECT_EQ(librvk_is_driver_locked(handle), 1);
    // The lock closes the detector's connection, while the handle itself goes on counting as open.
    EXPECT_FALSE(driver.detector()->isOpened());
    EXPECT_TRUE(driver.isOpened());
    librvk_set_param_int(handle, LIBRVK_PARAM_FREQUENCY, 1);
    EXPECT_EQ(librvk_beep(handle), -1);
    EXPECT_EQ(handle.code(), 1);
    // A method refused by the lock does not consume its parameters, unlike one that starts and
    // then fails.
    EXPECT_EQ(driver.inputProperties().size(), 1u);
    EXPECT_EQ(librvk_open(handle), -1);
    driver.unlockDriver();
    // One unlock too many is harmless: the open and the new lock that follow work as usual.
    driver.unlockDriver();

    ASSERT_EQ(librvk_open(handle), 0);
    driver.lockDriver(false, false, false);
    // The call blocks on the lock, so it needs a thread of its own; being still unfinished after
    // 50 ms shows that it waits. The unlock has to come before get(), which would otherwise never
    // return.
    auto waiting = std::async(std::launch::async, [&] { return librvk_continue_print(handle); });
    EXPECT_EQ(waiting.wait_for(std::chrono::milliseconds(50)), std::future_status::timeout);
    driver.unlockDriver();
    EXPECT_EQ(waiting.get(), 0);
    // The method that waited has left the connection open again.
    EXPECT_TRUE(driver.detector()->isOpened());
}

// The properties are added by hand and logged without running a method, so the log lines depend
// only on the ids, the values and the method name passed in.
TEST(Handle, ParameterLogShowsNamesEnumerationsAndMasksThePassword)
{
    TestHandle handle;
    FiscalPrinterHandle &driver = driverOf(handle);
    driver.addInputProperty(new Utils::StringProperty(LIBRVK_PARAM_TEXT, L"строка"));
    // The false as third argument is what adds "np" to the log line. The id has no name, so its
    // number is shown in place of one.
    driver.addInputProperty(new Utils::IntegerProperty(70123, 1, false));
    driver.addInputProperty(new Utils::IntegerProperty(65945, 3));
    driver.addInputProperty(new Utils::IntegerProperty(LIBRVK_PARAM_DATA_TYPE, 2));
    driver.addInputProperty(new Utils::IntegerProperty(LIBRVK_PARAM_UC_LAYER_3, 4));
    driver.addInputProperty(new Utils::StringProperty(LIBRVK_PARAM_USER_PASSWORD, L"tops3cret"));
    driver.addInputProperty(new Utils::IntegerProperty(1222, 64));
    driver.addInputProperty(new Utils::StringProperty(1227, L"Иванов"));
    driver.addUserProperty(new Utils::IntegerProperty(5, 7, true, true));
    driver.outputProperties().push_back(new Utils::IntegerProperty(LIBRVK_PARAM_DATA_TYPE, 3));
    // The method name chooses the enumeration: value 2 of LIBRVK_PARAM_DATA_TYPE is
    // LIBRVK_FWT_SCRIPTS for flashFirmware and LIBRVK_DT_UNIT_VERSION for queryDeviceData. The
    // same input is therefore logged twice.
    driver.logInputProperties("flashFirmware");
    driver.logInputProperties("queryDeviceData");
    driver.logOutputProperties("queryDeviceData");
    const std::string log = logText();
    EXPECT_NE(log.find("> LIBRVK_PARAM_TEXT (65536) = \"строка\""), std::string::npos);
    EXPECT_NE(log.find("> 70123 (70123, np) = 1"), std::string::npos);
    EXPECT_NE(log.find(">  (65945) = 3"), std::string::npos) << "an id of the range without a name";
    EXPECT_NE(log.find("> LIBRVK_PARAM_DATA_TYPE (65587) = LIBRVK_FWT_SCRIPTS (2)"), std::string::npos);
    EXPECT_NE(log.find("> LIBRVK_PARAM_DATA_TYPE (65587) = LIBRVK_DT_UNIT_VERSION (2)"), std::string::npos);
    EXPECT_NE(log.find("> LIBRVK_PARAM_UC_LAYER_3 (65794) = LIBRVK_UCL_PRODUCT_TYPE (4)"), std::string::npos);
    EXPECT_NE(log.find("> 1222 (1222) = LIBRVK_AT_ANOTHER (64)"), std::string::npos);
    EXPECT_NE(log.find("> USER_5 = 7"), std::string::npos);
    // Searches the whole log, so the password must not turn up in any line of it. The mask below
    // has 8 asterisks for a password of 9 characters, and the line break after it shows that
    // nothing follows.
    EXPECT_EQ(log.find("tops3cret"), std::string::npos);
    EXPECT_NE(log.find("> LIBRVK_PARAM_USER_PASSWORD (" + std::to_string(LIBRVK_PARAM_USER_PASSWORD) + ") = ********\n"),
              std::string::npos);
    EXPECT_NE(log.find("> 1227 (1227) = ***\n"), std::string::npos) << "a buyer's name";
    EXPECT_EQ(log.find("Иванов"), std::string::npos);
    // Output parameters are marked with "<" and input ones with ">", so this cannot match the
    // lines logged for the input.
    EXPECT_NE(log.find("< LIBRVK_PARAM_DATA_TYPE (65587) = LIBRVK_DT_"), std::string::npos);
    EXPECT_EQ(FiscalPrinterHandle::propertyNameAsString(70123), L"70123");
    // No method has run to consume these parameters, so they are dropped by hand.
    driver.resetInputProperties();
}

TEST(Handle, ModelLists)
{
    const Json::Value all = FiscalPrinterHandle::modelsMapping();
    const Json::Value automatic = FiscalPrinterHandle::autoModelsMapping();
    const Json::Value for1C = FiscalPrinterHandle::modelsFor1CMapping();
    // An exact count: adding or removing a model description means changing this number.
    EXPECT_EQ(FiscalPrinter::ModelTable::descriptions().size(), 34u);
    ASSERT_EQ(automatic.size(), 1u);
    EXPECT_EQ(automatic[0]["key"].asString(), "500");
    EXPECT_EQ(all.size(), FiscalPrinterHandle::orbekOnlyModelsMapping().size());
    // The list for 1C is shorter than the full one, so at least one model is left out of it.
    EXPECT_GT(all.size(), for1C.size());
    for (const Json::Value &entry : all)
        EXPECT_NE(entry["key"].asString(), "99999");
}

namespace {

// Stands in for the routine that would send a report: it only counts its runs. It keeps a
// reference to the test's counter, which therefore has to outlive it.
struct CountingCollector : Utils::Threading::Routine {
    explicit CountingCollector(std::atomic<int> &runs) : m_runs(runs) {}
    void thread_routine() override { ++m_runs; }
    std::atomic<int> &m_runs;
};

// A stand-in register that tells its serial number, so that a usage report has a register.
class NumberedDevice : public FiscalPrinter::StubDevice {
public:
    using StubDevice::StubDevice;
    std::wstring getSerialNumber() override { return L"0012345678"; }
};

// Holds its device by value and passes open, close and the state query straight to it, so an open
// succeeds without any connection.
class NumberedDetector : public FiscalPrinter::FiscalPrinterDetector {
public:
    NumberedDetector(void *handle, const FiscalPrinter::Settings &settings)
        : FiscalPrinterDetector(handle, settings), m_device(handle, settings)
    {
    }
    std::shared_ptr<FiscalPrinter::FiscalPrinter> fiscalPrinter() override
    {
        // The empty owner makes this a pointer that owns nothing: the device is a member of the
        // detector, and the last copy to go must not delete it. It is good only while the detector
        // lives.
        return std::shared_ptr<FiscalPrinter::FiscalPrinter>(std::shared_ptr<void>(), &m_device);
    }
    void open() override { m_device.open(); }
    void close() override { m_device.close(); }
    bool isOpened() override { return m_device.isOpened(); }

private:
    NumberedDevice m_device;
};

}

// Adds one condition per open and counts the collectors made: the host, then the key, then the
// configuration bit. A single handle serves throughout, so the variables have to be read anew at
// each open.
TEST(Handle, UsageStatisticsAreOffUnlessConfigured)
{
    std::atomic<int> runs{0};
    std::atomic<int> made{0};
    // The factory is kept by the library and refers to the test's local counters, so it is taken
    // away again before the test returns.
    FiscalPrinter::UsageStatistics::setCollectorFactory([&](const Monitoring::MonitoringDeviceData &data) {
        ++made;
        EXPECT_EQ(data.serialNumber, "0012345678");
        EXPECT_EQ(data.channel, 4);
        return new CountingCollector(runs);
    });
    // Set before the handle is made, so that the handle's detector comes from here.
    FiscalPrinter::ModelTable::setProtocolDetector(
        [](void *handle, const FiscalPrinter::Settings &settings) { return new NumberedDetector(handle, settings); });
    {
        TestHandle handle;
        ASSERT_EQ(librvk_open(handle), 0);
        EXPECT_EQ(made, 0) << "no statistics host configured";
        setenv("RVK10_STAT_HOST", "127.0.0.1:9", 1);
        ASSERT_EQ(librvk_open(handle), 0);
        EXPECT_EQ(made, 0) << "no statistics key configured";
        setenv("RVK10_STAT_KEY", "00112233445566778899aabbccddeeff00112233445566778899aabbccddeeff", 1);
        // 3 has bits 0 and 1 set, so the statistics stay off; the 2 used below has bit 1 alone and
        // lets them run.
        setenv("KMV10_AO_CONFIG", "3", 1);
        ASSERT_EQ(librvk_open(handle), 0);
        EXPECT_EQ(made, 0) << "bit 0 of KMV10_AO_CONFIG stops the statistics";
        setenv("KMV10_AO_CONFIG", "2", 1);
        ASSERT_EQ(librvk_open(handle), 0);
        EXPECT_EQ(made, 1);
        EXPECT_EQ(driverOf(handle).statisticsRoutines(), 1u);
        EXPECT_EQ(librvk_close(handle), 0);
        EXPECT_EQ(driverOf(handle).statisticsRoutines(), 0u);
        // Checked with no wait: by the time close returns, the routine has run and is no longer
        // listed.
        EXPECT_EQ(runs, 1);
    }
    unsetenv("RVK10_STAT_HOST");
    unsetenv("RVK10_STAT_KEY");
    unsetenv("KMV10_AO_CONFIG");
    FiscalPrinter::ModelTable::setProtocolDetector(nullptr);
    FiscalPrinter::UsageStatistics::setCollectorFactory(nullptr);
}

namespace {

// A detector whose device opens at once; while `closeWhenOpened` is set, its open ends with a
// close of the handle on another thread (which returns before the open does).
class ClosedOnceOpenedDetector : public FiscalPrinter::FiscalPrinterDetector {
public:
    // A detector is given the address of the handle object, not the value callers hold, which is
    // why the cast works.
    ClosedOnceOpenedDetector(void *handle, const FiscalPrinter::Settings &settings)
        : FiscalPrinterDetector(handle, settings), m_handle(static_cast<FiscalPrinterHandle *>(handle)),
          m_device(handle, settings)
    {
    }
    std::shared_ptr<FiscalPrinter::FiscalPrinter> fiscalPrinter() override
    {
        return std::shared_ptr<FiscalPrinter::FiscalPrinter>(std::shared_ptr<void>(), &m_device);
    }
    void open() override
    {
        // The device opens first, so the close finds something to undo. It runs on a second
        // thread, and the join holds this open back until it has returned; a close that waited for
        // the open to finish would hang here.
        m_device.open();
        if (closeWhenOpened)
            std::thread([this] { m_handle->close(); }).join();
    }
    void close() override { m_device.close(); }
    bool isOpened() override { return m_device.isOpened(); }

    // Static, because the library makes the detector and the test sets the flag without having the
    // object.
    static std::atomic<bool> closeWhenOpened;

private:
    FiscalPrinterHandle *m_handle;
    FiscalPrinter::StubDevice m_device;
};

std::atomic<bool> ClosedOnceOpenedDetector::closeWhenOpened{false};

}

// librvk_close from another thread that returns once the device has opened but before
// librvk_open has: the open fails, the handle and its device stay closed, and the next open
// opens.
TEST(Handle, AHandleClosedFromAnotherThreadOnceItsDeviceOpenedStaysClosed)
{
    FiscalPrinter::ModelTable::setProtocolDetector(
        [](void *handle, const FiscalPrinter::Settings &settings) { return new ClosedOnceOpenedDetector(handle, settings); });
    {
        TestHandle handle;
        ClosedOnceOpenedDetector::closeWhenOpened = true;
        EXPECT_EQ(librvk_open(handle), -1);
        EXPECT_EQ(handle.code(), LIBRVK_ERROR_NO_CONNECTION);
        EXPECT_EQ(librvk_is_opened(handle), 0);
        // The device had opened before the close came, so it is checked as well as the handle: a
        // failed open must not leave it connected.
        EXPECT_FALSE(driverOf(handle).detector()->isOpened());
        ClosedOnceOpenedDetector::closeWhenOpened = false;
        EXPECT_EQ(librvk_open(handle), 0);
        EXPECT_EQ(librvk_is_opened(handle), 1);
        EXPECT_EQ(librvk_close(handle), 0);
    }
    // The detector factory is shared by the whole process; the stub goes back in so that later
    // handles do not get the detector of this test.
    FiscalPrinter::ModelTable::setProtocolDetector([](void *handle, const FiscalPrinter::Settings &settings) {
        return new FiscalPrinter::StubDetector(handle, settings, FiscalPrinter::StubDetector::Local);
    });
}

// Handles destroyed while other threads are calling them, on many threads at
// once: every call either runs on a live object or is refused, and every
// object goes in the end (AddressSanitizer's build catches a use after free).
TEST(Registry, HandlesDestroyedWhileOtherThreadsCallThemEndClean)
{
    const std::size_t before = handles()->size();
    std::vector<std::thread> workers;
    for (int w = 0; w < 8; ++w) {
        // 8 workers of 150 rounds each make 1200 handles, every one with a caller thread of its
        // own.
        workers.emplace_back([] {
            for (int round = 0; round < 150; ++round) {
                void *handle = nullptr;
                ASSERT_EQ(librvk_create(&handle), 0);
                std::atomic<bool> calling{false};
                std::thread caller([&] {
                    calling = true;
                    // Until the handle is refused: error 0 read and the lock query failed.
                    while (!(librvk_error_code(handle) == 0 && librvk_is_driver_locked(handle) == -1))
                        librvk_reset_error(handle);
                });
                // The destroy waits until the caller is running, so that it falls among its calls
                // and not before them.
                while (!calling)
                    std::this_thread::yield();
                // The destroy gets the address of a copy: the caller thread is reading `handle` at
                // the same moment and must go on seeing the old value, whatever is written through
                // the pointer.
                void *destroyed = handle;
                librvk_destroy(&destroyed);
                // The caller leaves its loop only once the handle is refused, so a join that
                // returns is itself part of the check.
                caller.join();
                // For a refused handle this query answers 0, where the lock query above answers
                // -1.
                EXPECT_EQ(librvk_is_opened(handle), 0);
            }
        });
    }
    for (std::thread &worker : workers)
        worker.join();
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    // Objects still held when they were destroyed may go a little later, so the count is polled
    // for up to 60 seconds before it is checked.
    while (handles()->size() != before && std::chrono::steady_clock::now() < limit)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_EQ(handles()->size(), before);
}
