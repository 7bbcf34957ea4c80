// The online marking-code check against the marking service stand-in over
// HTTPS: a valid answer, an unknown code, a cut answer and a certificate that
// fails verification each give the right result; the service's address list
// and the API key travel only over HTTPS and never reach a log.
#include "dapi/dapi.h"
#include "support/Counterparts.h"
#include "support/DapiClient.h"

#include <boost/json/parse.hpp>
#include <boost/json/serialize.hpp>
#include <gtest/gtest.h>

using oxtest::DapiClient;
using oxtest::MarkingStandin;

namespace {

const std::string kToken = "secret-token-4711";
const std::string kCode = "0104600000000011215abcdefghijkl";

std::string crptConfig(const MarkingStandin& standin, const std::string& extra = {})
{
    return R"({"token":")" + kToken + R"(","timeout":3000,"cdn_list_uri":"https://127.0.0.1:)" + std::to_string(standin.port) +
           R"(","ca_cert_path":")" + oxtest::testCertificates() + "/ca.pem\"" + extra + "}";
}

// Keeps every message of the driver for the life of the test, so has() tells that a text was
// logged at some time, not by which call.
struct Messages {
    std::vector<std::string> lines;
    static void callback(void* user, int, const char* text, size_t length)
    {
        static_cast<Messages*>(user)->lines.emplace_back(text, length);
    }
    bool has(const std::string& text) const
    {
        for (const auto& l : lines)
            if (l.find(text) != std::string::npos)
                return true;
        return false;
    }
};

class OnlineCheck : public ::testing::Test {
protected:
    // Runs the whole command through the JSON interface. config is inserted as an object, while
    // code and price become JSON strings without escaping, so they must not contain quotes or
    // backslashes.
    boost::json::object check(const std::string& code, const std::string& config, const std::string& price = "0")
    {
        return client.run(R"({"command":"check_marking_code_online","code":")" + code + R"(","price":")" + price +
                          R"(","crpt":)" + config + "}");
    }
    DapiClient client;
};

} // namespace

TEST_F(OnlineCheck, ValidAnswerAllowsTheSale)
{
    MarkingStandin standin({"--token", kToken, "--cdn-hosts", "2"});
    const auto answer = check(kCode, crptConfig(standin));
    EXPECT_EQ(oxtest::codeOf(answer), 0) << boost::json::serialize(answer);
    EXPECT_TRUE(answer.at("fields").as_object().at("sellable").as_bool());
    // What went over the wire: the list, a health check per host, the check; well-formed, with the key.
    const auto requests = standin.control->send("requests");
    // One request for the list, two health checks and one code check make 4. More are accepted,
    // fewer mean that a step was left out.
    ASSERT_GE(requests.size(), 4u);
    bool sawCheck = false;
    for (const auto& line : requests) {
        const auto r = boost::json::parse(line).as_object();
        EXPECT_EQ(r.at("api_key").as_string(), "ok") << line;
        EXPECT_TRUE(r.at("violations").as_array().empty()) << line;
        if (r.at("path").as_string() == "/api/v4/true-api/codes/check") {
            sawCheck = true;
            EXPECT_EQ(r.at("method").as_string(), "POST");
        }
    }
    EXPECT_TRUE(sawCheck);
}

TEST_F(OnlineCheck, UnknownCodeIsNotSellable)
{
    MarkingStandin standin({"--token", kToken});
    // The service still answers properly here, so -101 is a verdict on the code and differs from
    // the failures of the exchange tested below.
    standin.control->send("unknown " + kCode);
    const auto answer = check(kCode, crptConfig(standin));
    EXPECT_EQ(oxtest::codeOf(answer), -101) << boost::json::serialize(answer);
    EXPECT_FALSE(answer.at("fields").as_object().at("sellable").as_bool());
}

TEST_F(OnlineCheck, ServiceFailuresNeverPassACode)
{
    MarkingStandin standin({"--token", kToken});
    const std::string config = crptConfig(standin);
    struct Case {
        const char* mode;
        const char* why;
    };
    for (const Case& c : {Case{"mode cut 40", "answer cut by the service"},
                          Case{"mode cut-json 30", "complete HTTP answer with cut JSON"},
                          Case{"mode big 100000", "answer larger than the buffer"},
                          Case{"mode status 500", "HTTP error"}, Case{"mode not-json", "not JSON"},
                          Case{"mode close", "connection closed without an answer"}}) {
        standin.control->send(c.mode);
        const auto answer = check(kCode, config);
        EXPECT_NE(oxtest::codeOf(answer), 0) << c.why;
        EXPECT_FALSE(answer.at("fields").as_object().at("sellable").as_bool()) << c.why;
    }
    // The same code and configuration pass again, which shows that the failures came from the
    // modes and that none of them blocks later checks.
    standin.control->send("mode normal");
    EXPECT_EQ(oxtest::codeOf(check(kCode, config)), 0);
}

TEST_F(OnlineCheck, CertificateFailuresRefuseTheConnection)
{
    for (const char* mode : {"expired", "wrong-name", "untrusted"}) {
        MarkingStandin standin({"--token", kToken, "--cert-mode", mode});
        const auto answer = check(kCode, crptConfig(standin));
        EXPECT_EQ(oxtest::codeOf(answer), -16) << mode << ": " << boost::json::serialize(answer);
        EXPECT_FALSE(answer.at("fields").as_object().at("sellable").as_bool()) << mode;
    }
}

TEST_F(OnlineCheck, WrongTokenIsAFailedCheck)
{
    MarkingStandin standin({"--token", "another-token"});
    const auto answer = check(kCode, crptConfig(standin));
    EXPECT_NE(oxtest::codeOf(answer), 0);
    EXPECT_FALSE(answer.at("fields").as_object().at("sellable").as_bool());
    // The address list is refused as well: nothing was sent to a host of it.
    for (const auto& line : standin.control->send("requests"))
        EXPECT_EQ(boost::json::parse(line).as_object().at("api_key").as_string(), "wrong");
}

TEST(CrptExchange, TheAddressListTravelsOnlyOverHttps)
{
    MarkingStandin standin({"--token", kToken});
    Messages messages;
    dapi_fr_context* fr = dapi_fr_init(nullptr, &Messages::callback, &messages);
    // The list itself is still fetched over https, as cdn_list_uri says; only the host named in it
    // is plain http. The refusal therefore concerns an address received from the service, not one
    // from the configuration.
    standin.control->send("cdn hosts http://127.0.0.1:" + std::to_string(standin.port));
    const std::string config = crptConfig(standin);
    auto* exchange = dapi_crpt_ctx_make(fr, config.data(), config.size());
    ASSERT_NE(exchange, nullptr);
    char answer[4096];
    size_t length = 0;
    unsigned status = 0;
    const std::string body = R"({"codes":[")" + kCode + R"("]})";
    // The only host offered is unusable, so the exchange ends as an I/O failure instead of falling
    // back to http.
    EXPECT_EQ(dapi_crpt_exchange(exchange, "/api/v4/true-api/codes/check", body.data(), body.size(), answer, sizeof answer,
                                 &length, &status, nullptr),
              DAPI_CRPT_IO_FAILURE);
    EXPECT_TRUE(messages.has("only https is allowed"));
    // No request reached a plain-HTTP address, and the key is never shown.
    for (const auto& line : standin.control->send("requests"))
        EXPECT_NE(boost::json::parse(line).as_object().at("path").as_string(), "/api/v4/true-api/codes/check");
    EXPECT_FALSE(messages.has(kToken));
    // The exchange was made from fr, so it is released first; messages is declared before both and
    // outlives them.
    dapi_crpt_ctx_clear(exchange);
    dapi_fr_deinit(fr);
}

TEST(CrptExchange, KeepsTheConnectionAndReplacesOneTheServerClosed)
{
    MarkingStandin standin({"--token", kToken});
    Messages messages;
    dapi_fr_context* fr = dapi_fr_init(nullptr, &Messages::callback, &messages);
    const std::string config = crptConfig(standin, R"(,"force_cdn_uri":"https://127.0.0.1:)" + std::to_string(standin.port) + "\"");
    auto* exchange = dapi_crpt_ctx_make(fr, config.data(), config.size());
    ASSERT_NE(exchange, nullptr);
    const std::string body = R"({"codes":[")" + kCode + R"("]})";
    char answer[8192];
    size_t length = 0;
    unsigned status = 0;
    // Every call uses the same buffer, length and status, so these hold the result of the latest
    // exchange only.
    const auto exchangeOnce = [&] {
        return dapi_crpt_exchange(exchange, "/api/v4/true-api/codes/check", body.data(), body.size(), answer,
                                  sizeof answer, &length, &status, nullptr);
    };
    ASSERT_EQ(exchangeOnce(), DAPI_CRPT_OK);
    EXPECT_EQ(status, 200u);
    // The first exchange had to open a connection; this one finds it kept.
    ASSERT_EQ(exchangeOnce(), DAPI_CRPT_OK);
    EXPECT_TRUE(messages.has("found cached session, trying to use it"));
    standin.control->send("drop-connections");
    ASSERT_EQ(exchangeOnce(), DAPI_CRPT_OK);
    EXPECT_TRUE(messages.has("reconnecting"));
    // With the address forced, no CDN list was asked for.
    for (const auto& line : standin.control->send("requests"))
        EXPECT_EQ(boost::json::parse(line).as_object().at("path").as_string(), "/api/v4/true-api/codes/check");
    EXPECT_FALSE(messages.has(kToken));
    dapi_crpt_ctx_clear(exchange);
    dapi_fr_deinit(fr);
}

TEST(CrptExchange, RefusedConfigurations)
{
    Messages messages;
    dapi_fr_context* fr = dapi_fr_init(nullptr, &Messages::callback, &messages);
    // The token is required: without it, or with one that is not a string, no exchange is made. A
    // null driver context is refused as well.
    EXPECT_EQ(dapi_crpt_ctx_make(fr, "{}", 2), nullptr);
    EXPECT_TRUE(messages.has("missing token key in config"));
    // 11 is the exact length of {"token":5}; a smaller number would pass cut JSON and test another
    // refusal.
    EXPECT_EQ(dapi_crpt_ctx_make(fr, R"({"token":5})", 11), nullptr);
    EXPECT_TRUE(messages.has("token value is not string"));
    EXPECT_EQ(dapi_crpt_ctx_make(nullptr, "{}", 2), nullptr);
    // A wrong type is not fatal for cdn_list_uri, unlike the token: the default takes its place
    // and the exchange is made.
    const std::string withNumber = R"({"token":"t","cdn_list_uri":5})";
    auto* exchange = dapi_crpt_ctx_make(fr, withNumber.data(), withNumber.size());
    EXPECT_NE(exchange, nullptr);
    EXPECT_TRUE(messages.has("cdn_list_uri value is not string, using default"));
    // The configuration is logged with the token masked. The mask itself is looked for, since a
    // token as short as "t" occurs in ordinary words.
    EXPECT_TRUE(messages.has("\"token\":\"***\""));
    char out[16];
    EXPECT_EQ(dapi_crpt_exchange(exchange, nullptr, nullptr, 0, out, sizeof out, nullptr, nullptr, nullptr),
              DAPI_CRPT_INVALID_ARGUMENT);
    dapi_crpt_ctx_clear(exchange);
    dapi_fr_deinit(fr);
}
