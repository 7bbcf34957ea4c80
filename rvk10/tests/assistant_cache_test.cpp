// The device state kept for the local assistant: empty and not connected at first, connected by
// any item written, and items written at once from two threads each kept.
#include <gtest/gtest.h>

#include <functional>
#include <thread>
#include <vector>

#include "fiscal_printer/assistant_cache.h"

using Rvk10::FiscalPrinter::AssistantCache;
using Rvk10::FiscalPrinter::AssistantCacheData;

TEST(AssistantCache, EveryItemWrittenMarksTheRegisterConnected)
{
    AssistantCache fresh;
    EXPECT_FALSE(fresh.isEcrConnect());
    const AssistantCacheData empty = fresh.data();
    EXPECT_TRUE(empty.serialNumber.empty() && empty.fnSerialNumber.empty() && empty.uin.empty() && empty.mac.empty() &&
                empty.firmware.empty());
    EXPECT_EQ(empty.realModel, 0);
    EXPECT_FALSE(empty.sessionOpened || empty.receiptOpened || empty.fiscal || empty.fnFiscal);
    EXPECT_EQ(empty.fatalFlags, 0u);

    const std::vector<std::pair<const char *, std::function<void(AssistantCache &)>>> setters = {
        {"serial number", [](AssistantCache &c) { c.setSerialNumber(L"0149000000000001"); }},
        {"storage serial", [](AssistantCache &c) { c.setFnSerialNumber(L"9999078900012345"); }},
        {"UIN", [](AssistantCache &c) { c.setUin(L"EMU0000000000001"); }},
        {"MAC", [](AssistantCache &c) { c.setMac(L"02:00:5E:10:00:01"); }},
        {"firmware", [](AssistantCache &c) { c.setFirmware(L"VL-EMU-69"); }},
        {"model", [](AssistantCache &c) { c.setRealModel(69); }},
        {"shift", [](AssistantCache &c) { c.setSessionOpened(true); }},
        {"receipt", [](AssistantCache &c) { c.setReceiptOpened(true); }},
        {"fiscal", [](AssistantCache &c) { c.setFiscal(true); }},
        {"storage fiscal", [](AssistantCache &c) { c.setFnFiscal(true); }},
        {"fatal flags", [](AssistantCache &c) { c.setFatalFlags(0x102); }},
    };
    AssistantCache cache;
    for (const auto &[name, set] : setters) {
        cache.ecrDisconnect();
        ASSERT_FALSE(cache.isEcrConnect()) << name;
        set(cache);
        EXPECT_TRUE(cache.isEcrConnect()) << name;
    }
    const AssistantCacheData data = cache.data();
    EXPECT_EQ(data.serialNumber, L"0149000000000001");
    EXPECT_EQ(data.fnSerialNumber, L"9999078900012345");
    EXPECT_EQ(data.uin, L"EMU0000000000001");
    EXPECT_EQ(data.mac, L"02:00:5E:10:00:01");
    EXPECT_EQ(data.firmware, L"VL-EMU-69");
    EXPECT_EQ(data.realModel, 69);
    EXPECT_TRUE(data.sessionOpened && data.receiptOpened && data.fiscal && data.fnFiscal);
    EXPECT_EQ(data.fatalFlags, 0x102u);
    cache.ecrDisconnect();
    EXPECT_EQ(cache.data().realModel, 69) << "a disconnect keeps what was learnt";
}

// Two threads writing different items at once (a status read and an identification) never
// put back each other's earlier value, as a read, change and write of the whole state would.
TEST(AssistantCache, ItemsWrittenFromTwoThreadsAreEachKept)
{
    AssistantCache cache;
    constexpr int ROUNDS = 20000;
    std::thread status([&] {
        for (int i = 1; i <= ROUNDS; ++i)
            cache.setFatalFlags(static_cast<std::uint32_t>(i));
    });
    std::thread identity([&] {
        for (int i = 1; i <= ROUNDS; ++i)
            cache.setRealModel(i);
    });
    status.join();
    identity.join();
    EXPECT_EQ(cache.data().fatalFlags, static_cast<std::uint32_t>(ROUNDS));
    EXPECT_EQ(cache.data().realModel, ROUNDS);
}
