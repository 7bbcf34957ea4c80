// The sender to the fiscal data operator when no thread can be started: this
// program's pthread_create (the one std::thread reaches) refuses with EAGAIN
// while the test says so. The failed start is reported, and once threads can
// be had again the service starts and delivers.
#include "printerprotocol/HaldenFiscalPrinter.h"
#include "support/Counterparts.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <pthread.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <system_error>
#include <thread>

namespace {

std::atomic<bool> g_refuse{false};

using Create = int (*)(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*);

} // namespace

extern "C" int pthread_create(pthread_t* thread, const pthread_attr_t* attributes, void* (*body)(void*), void* argument)
{
    static const Create next = reinterpret_cast<Create>(dlsym(RTLD_NEXT, "pthread_create"));
    if (g_refuse)
        return EAGAIN;
    return next(thread, attributes, body, argument);
}

namespace {

using oxtest::Emulator;
using oxtest::OfdStandin;

std::string pending(Emulator& emulator)
{
    for (const auto& line : emulator.control->send("state"))
        if (line.rfind("ofd_pending=", 0) == 0)
            return line.substr(12);
    return {};
}

TEST(FdoSenderWithoutThreads, AFailedStartIsReportedAndTheNextStartDelivers)
{
    OfdStandin operatorServer;
    Emulator emulator("tcp", {"--ofd-host", "127.0.0.1", "--ofd-port", std::to_string(operatorServer.port)});
    emulator.control->send("set ofd-pending 1");
    auto device = oxdrv::HaldenFiscalPrinter::instanceFromURI(emulator.uri("v2"));
    device->updatePassword();
    ASSERT_TRUE(device->executor().protocol().connect());
    device->setEodServiceConfig(device->sender().deviceConfig());
    device->sender().setPeriod(std::chrono::milliseconds(50));

    g_refuse = true;
    EXPECT_THROW(device->sender().enable(), std::system_error);
    g_refuse = false;

    ASSERT_TRUE(device->sender().enable());
    // A safety net of 20 s for the delivery.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (pending(emulator) != "0" && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    device->stopEodService();
    EXPECT_EQ(pending(emulator), "0") << "the service that started after the failed start delivered nothing";
}

} // namespace
