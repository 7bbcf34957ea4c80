// The keys update exchange of the fiscal storage against a service on a loopback socket, and
// the parameter items of the device's scripts.
#include <gtest/gtest.h>
#include <memory>

#include "fake_orbek50_device.h"
#include "fs_exchange_stand_in.h"
#include "loopback_listener.h"
#include "services/fnm_keys_updater.h"
#include "services/param_tlv.h"
#include "utils/exception.h"

using namespace ServicesTest;
using Rvk10::FiscalPrinter::Ofd::FnmKeysUpdater;
using Rvk10::FiscalPrinter::Orbek::ParamTLV;

namespace {

FnmKeysUpdater::Result exchange(int port, const CmdBuf &body, int waitMs = 2000)
{
    FnmKeysUpdater::Timeouts timeouts;
    timeouts.connectMs = 2000;
    timeouts.headerMs = waitMs;
    timeouts.bodyMs = waitMs;
    std::unique_ptr<FnmKeysUpdater> updater(
        FnmKeysUpdater::start(L"127.0.0.1", static_cast<std::uint16_t>(port), L"9999078900012345", body, timeouts));
    return updater->join();
}

}

TEST(KeysUpdater, PacketByteForByte)
{
    // Eight fixed bytes come first, then the number padded on the left to 16 characters (eleven
    // zeros before 12345), then the body's length, low byte first: 02 00 for AB CD. The header is
    // 30 bytes, with the body behind it.
    const CmdBuf packet = FnmKeysUpdater::formPacket(L"12345", hex({0xAB, 0xCD}));
    EXPECT_EQ(packet, hex({0xDD, 0x80, 0xCA, 0xA1, 0x82, 0xA1, 0x00, 0x01, '0', '0', '0', '0', '0', '0', '0', '0', '0',
                           '0', '0', '1', '2', '3', '4', '5', 0x02, 0x00, 0x14, 0x00, 0x00, 0x00, 0xAB, 0xCD}));
    EXPECT_EQ(FnmKeysUpdater::formPacket(L"99990789000123456789", CmdBuf()).mid(8, 16), bytes("9999078900012345"))
        << "a longer number: its first 16 bytes";
    EXPECT_EQ(FnmKeysUpdater::formPacket(L"1", CmdBuf()).size(), 30u);
}

TEST(KeysUpdater, ExchangeOutcomes)
{
    {
        SCOPED_TRACE("answered");
        FsExchangeStandIn service([](const FsExchangeStandIn::Message &) { return std::optional(bytes("KEYS").buffer()); });
        const FnmKeysUpdater::Result result = exchange(service.port(), bytes("REQUEST"));
        EXPECT_EQ(result.code, 0);
        EXPECT_EQ(result.description, L"");
        EXPECT_EQ(result.answer, bytes("KEYS"));
        ASSERT_EQ(service.messages().size(), 1u);
        EXPECT_EQ(CmdBuf(service.messages()[0]), FnmKeysUpdater::formPacket(L"9999078900012345", bytes("REQUEST")));
    }
    {
        SCOPED_TRACE("an empty answer");
        FsExchangeStandIn service([](const FsExchangeStandIn::Message &) { return std::optional(FsExchangeStandIn::Message()); });
        const FnmKeysUpdater::Result result = exchange(service.port(), CmdBuf());
        EXPECT_EQ(result.code, 0);
        EXPECT_TRUE(result.answer.empty());
    }
    {
        SCOPED_TRACE("closed without an answer");
        FsExchangeStandIn service([](const FsExchangeStandIn::Message &) { return std::optional<FsExchangeStandIn::Message>(); });
        // The wait is 300 ms instead of 2000, so the case stays short even if the updater sits it
        // out.
        const FnmKeysUpdater::Result result = exchange(service.port(), bytes("REQUEST"), 300);
        EXPECT_EQ(result.code, LIBRVK_ERROR_OFD_EXCHANGE);
        EXPECT_EQ(result.description, L"Ошибка обновления ключей проверки - заголовок не был получен");
        EXPECT_TRUE(result.answer.empty());
    }
    {
        SCOPED_TRACE("connection refused");
        int port = 0;
        {
            // The listener lives in this block just to obtain a port number; once it is gone,
            // nothing is expected to listen there.
            LoopbackListener closed;
            port = closed.port();
        }
        const FnmKeysUpdater::Result result = exchange(port, bytes("REQUEST"));
        EXPECT_EQ(result.code, LIBRVK_ERROR_OFD_EXCHANGE);
        EXPECT_EQ(result.description, L"Ошибка обновления ключей проверки - нет связи");
        EXPECT_TRUE(result.answer.empty());
    }
}

TEST(KeysUpdater, ParameterItems)
{
    // Tag and length take two bytes each, low byte first: 01 00 is tag 1, 03 00 three bytes of
    // value.
    EXPECT_EQ(ParamTLV(1, hex({0x31, 0x30, 0x30})).encode(), hex({0x01, 0x00, 0x03, 0x00, 0x31, 0x30, 0x30}));
    const std::vector<ParamTLV> one = ParamTLV::decode(hex({0x01, 0x00, 0x03, 0x00, 0x31, 0x30, 0x30}));
    ASSERT_EQ(one.size(), 1u);
    EXPECT_EQ(one[0].tag(), 1);
    EXPECT_EQ(one[0].value(), hex({0x31, 0x30, 0x30}));
    EXPECT_TRUE(ParamTLV::decode(CmdBuf()).empty());
    // The first item is 02 01 00 00: tag 0x0102, no value. The second announces nine bytes (09 00)
    // but one is left, so its value is 41.
    const std::vector<ParamTLV> cut = ParamTLV::decode(hex({0x02, 0x01, 0x00, 0x00, 0x05, 0x00, 0x09, 0x00, 0x41}));
    ASSERT_EQ(cut.size(), 2u);
    EXPECT_EQ(cut[0].tag(), 0x0102);
    EXPECT_TRUE(cut[0].value().empty());
    EXPECT_EQ(cut[1].value(), hex({0x41})) << "a cut value is shorter";
    // Three bytes cannot hold the four of tag and length; unlike a cut value, this throws.
    EXPECT_THROW(ParamTLV::decode(hex({0x01, 0x00, 0x03})), Rvk10::Utils::Exception) << "a cut head";
}
