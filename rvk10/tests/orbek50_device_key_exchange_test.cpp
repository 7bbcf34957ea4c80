// The key update of a protocol 5.0 register's fiscal storage run by the driver: the storage's
// request goes to the key server (a recording exchange here) at the address the storage gives,
// the server's response back to the storage; an update in which the server never answered is
// a failure, and the server's own error is the update's.
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "emulator_link.h"
#include "librvk10_constants.h"
#include "p50_device_test_support.h"

using namespace Rvk10;
using namespace Rvk10::FiscalPrinter::Orbek;

namespace {

// Plays the key server for the device. It hands out prepared replies in order and keeps what it
// was asked, so a test can check the address, the storage number and how many requests were made.
struct KeyServer {
    // Used up from the front. Once the list is empty, a default-constructed reply is returned, so
    // a test that counts requests also notices an attempt beyond the prepared ones.
    std::vector<Orbek50FiscalPrinter::KeyServerReply> replies;
    std::vector<std::string> requests;
    std::wstring host, storage;
    unsigned short port = 0;

    // The returned function captures this object by pointer, so the KeyServer must be alive and in
    // place whenever the device runs an update through it.
    Orbek50FiscalPrinter::KeyServerExchange exchange()
    {
        // Host, port and storage are overwritten on each call and show the last request, while the
        // requests themselves pile up.
        return [this](const std::wstring &h, unsigned short p, const std::wstring &s, const Utils::CmdBuf &request) {
            host = h;
            port = p;
            storage = s;
            // Copied with an explicit length, so zero bytes inside a request are kept and the
            // record does not depend on the caller's buffer.
            requests.emplace_back(reinterpret_cast<const char *>(request.constData()), request.size());
            Orbek50FiscalPrinter::KeyServerReply reply;
            if (!replies.empty()) {
                reply = replies.front();
                replies.erase(replies.begin());
            }
            return reply;
        };
    }
};

Orbek50FiscalPrinter::KeyServerReply reply(const std::string &bytes, int error = 0)
{
    Orbek50FiscalPrinter::KeyServerReply r;
    r.response = Utils::CmdBuf(bytes.data(), bytes.size());
    r.error = error;
    return r;
}

}

TEST(Orbek50KeyExchange, TheServersResponseRenewsTheKeys)
{
    EmulatorDevice link;
    // rfind with position 0 can match only at the very start, so this is a prefix test that lets
    // text follow the OK. Setting 1002 is the host and 1003 the port that the exchange must
    // receive below.
    ASSERT_EQ(link.emulator().control("setting 1002 127.0.0.1").rfind("OK", 0), 0u);
    ASSERT_EQ(link.emulator().control("setting 1003 8777").rfind("OK", 0), 0u);
    KeyServer server;
    // The empty first reply makes the driver ask again and the second one carries the keys, hence
    // two requests but a single update counted by the storage.
    server.replies = {reply(""), reply("KEYS-OK")};
    link.device().setKeyServerExchange(server.exchange());
    EXPECT_EQ(errorOf([&] { link.device().updateFnmKeysByDriver(true, nullptr); }), 0);
    EXPECT_EQ(server.host, L"127.0.0.1");
    EXPECT_EQ(server.port, 8777);
    EXPECT_EQ(server.storage, L"9999078900012345");
    ASSERT_EQ(server.requests.size(), 2u) << "an empty answer is asked again";
    EXPECT_EQ(server.requests[0].rfind("KEYS 9999078900012345 ", 0), 0u);
    const std::string keys = link.emulator().control("keys");
    EXPECT_NE(keys.find("\"updates\":1"), std::string::npos) << keys;
}

TEST(Orbek50KeyExchange, AnUpdateThatReadNothingIsNoSuccess)
{
    // Both cases use up five attempts. They differ in the error that comes with the empty answers:
    // 0 ends in the general key service error, a nonzero one is passed on as it is.
    struct Case {
        const char *name;
        int serverError;
        int error;
    };
    const Case cases[] = {
        {"five empty answers", 0, LIBRVK_ERROR_UPDATE_KEYS_SERVICE},
        {"the server's own error", LIBRVK_ERROR_NO_CONNECTION, LIBRVK_ERROR_NO_CONNECTION},
    };
    for (const Case &c : cases) {
        EmulatorDevice link;
        ASSERT_EQ(link.emulator().control("setting 1002 127.0.0.1").rfind("OK", 0), 0u);
        KeyServer server;
        // Exactly as many replies as attempts expected. A sixth request would still be answered,
        // with a default reply, and would show in the request count.
        server.replies.assign(5, reply("", c.serverError));
        link.device().setKeyServerExchange(server.exchange());
        EXPECT_EQ(errorOf([&] { link.device().updateFnmKeysByDriver(true, nullptr); }), c.error) << c.name;
        EXPECT_EQ(server.requests.size(), 5u) << c.name;
        const std::string keys = link.emulator().control("keys");
        EXPECT_NE(keys.find("\"updates\":0"), std::string::npos) << c.name << ": " << keys;
    }
    // A new device with the exchange explicitly set to null: the driver has no way to reach a key
    // server and must say so instead of reporting success.
    EmulatorDevice link;
    link.device().setKeyServerExchange(nullptr);
    EXPECT_EQ(errorOf([&] { link.device().updateFnmKeysByDriver(true, nullptr); }), LIBRVK_ERROR_NOT_SUPPORTED)
        << "no exchange with a key server";
}

TEST(Orbek50KeyExchange, TheStoragesRefusalIsExplained)
{
    EmulatorDevice link;
    ASSERT_EQ(link.emulator().control("setting 1002 127.0.0.1").rfind("OK", 0), 0u);
    // Makes the storage refuse the server's response with 3454, so the failure comes after the
    // server has answered properly.
    ASSERT_EQ(link.emulator().control("keys response 3454"), "OK");
    KeyServer server;
    server.replies = {reply("\x01\x02")};
    link.device().setKeyServerExchange(server.exchange());
    std::wstring text;
    int extended = 0;
    // A plain try block instead of errorOf, because the extended code is needed as well as the
    // error code. The text lives outside the block since it has to be filled even though the call
    // throws.
    try {
        link.device().updateFnmKeysByDriver(true, &text);
        ADD_FAILURE() << "the refusal passed";
    } catch (const Utils::Exception &error) {
        EXPECT_EQ(error.code(), LIBRVK_ERROR_UPDATE_KEYS_SERVICE);
        extended = error.extendedCode();
    }
    // Stays 0 if nothing was thrown, so this check fails too when the refusal is lost.
    EXPECT_EQ(extended, 0x24);
    EXPECT_EQ(text.rfind(L"Блок данных ответа сервера:\n", 0), 0u) << text;
}

TEST(Orbek50KeyExchange, ARegisterThatCannotUpdateTheKeysItselfLeavesItToTheDriver)
{
    EmulatorDevice link;
    // With the register's own update switched off, updateFnmKeys has to fall back to the driver's
    // exchange, which the recorded host and port prove.
    ASSERT_EQ(link.emulator().control("keys unsupported on").rfind("OK", 0), 0u);
    // the key server of the system settings: fields 6 and 7 of group 41, 67
    putRows(link, {"system 2943 - 3030 0;0;0;0;0;0;keys.local;8123;"});
    KeyServer server;
    server.replies = {reply("KEYS-OK")};
    link.device().setKeyServerExchange(server.exchange());
    Parameters input;
    Utils::Properties output;
    // This is the general driver method, not updateFnmKeysByDriver. The address comes from the
    // settings row above: counting from 0, six zeros fill fields 0 to 5, then come the host and
    // the port.
    EXPECT_EQ(errorOf([&] { link.device().updateFnmKeys(input.list, output, Utils::Properties()); }), 0);
    EXPECT_EQ(server.host, L"keys.local");
    EXPECT_EQ(server.port, 8123);
    EXPECT_TRUE(output.empty());
}
