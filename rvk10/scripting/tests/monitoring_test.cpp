// The usage record for the monitoring service: the send-time cache, the sealed record and
// its envelope, and the sending routine, which sends nothing unless host and key are set.
#include <cstdlib>
#include <gtest/gtest.h>
#include <json/value.h>
#include <sodium.h>
#include <string>
#include <vector>

#include "scripting/collector_routine.h"
#include "scripting/monitoring.h"
#include "transports/base64.h"
#include "utils/json_utils.h"
#include "utils/web_client.h"

namespace {

using namespace Rvk10::Monitoring;

// Each instance makes a fresh key pair, so a test can open only what was sealed for its own key.
// The public half goes to the code under test; the secret half stays here for open().
struct KeyPair {
    PublicKey publicKey {};
    unsigned char secretKey[crypto_box_SECRETKEYBYTES] = {};
    KeyPair()
    {
        // sodium_init() returns 1 when the library is already initialised, so building a second
        // KeyPair in one process must pass too. It has to run before the key generation below.
        EXPECT_GE(sodium_init(), 0);
        crypto_box_keypair(publicKey.data(), secretKey);
    }
    std::string hex() const
    {
        static const char digits[] = "0123456789abcdef";
        std::string text;
        for (unsigned char b : publicKey) {
            text += digits[b >> 4];
            text += digits[b & 15];
        }
        return text;
    }
    // The padded plaintext of a sealed message, empty when it does not open.
    std::string open(const std::string &sealed) const
    {
        // The size below is an unsigned subtraction: a shorter message would wrap round to a huge
        // length.
        if (sealed.size() < crypto_box_SEALBYTES)
            return std::string();
        std::string plain(sealed.size() - crypto_box_SEALBYTES, '\0');
        // Opening a sealed box needs both halves of the pair, because the nonce is derived from
        // the sender's one-time key and the recipient's public key. Altered data or another key
        // gives a nonzero result.
        if (crypto_box_seal_open(reinterpret_cast<unsigned char *>(plain.data()),
                                 reinterpret_cast<const unsigned char *>(sealed.data()), sealed.size(),
                                 publicKey.data(), secretKey) != 0)
            return std::string();
        return plain;
    }
};

// Serial number and platform are parameters because together they tell registers apart in the
// send-time cache. The fixed values are expected again, field by field, in the envelope test, so
// change both together.
MonitoringDeviceData device(const std::string &serial, int platform = 2)
{
    MonitoringDeviceData data;
    data.serialNumber = serial;
    data.platform = platform;
    data.deviceModel = 500;
    data.settingsModel = 500;
    data.channel = 4;
    data.createdAt = 1000;
    data.deviceSettings.electronicallyCount = 3;
    data.deviceSettings.mergeAll = true;
    data.deviceSettings.values["12"] = "значение";
    return data;
}

// A web client that records its posts and answers a given status.
class RecordingClient : public Rvk10::Web::WebClient {
public:
    // The vector belongs to the test and must outlive the client. The client itself is handed to
    // the routine, so the test reads the posts through the vector.
    RecordingClient(std::vector<std::string> &posts, int status) : m_posts(posts), m_status(status) {}
    bool init() override { return true; }
    Rvk10::Web::Response postJson(const std::string &host, const std::string &path, const Rvk10::Web::Request &body,
                                  bool secure) override
    {
        m_posts.push_back(host + path + (secure ? " https " : " http ") + body);
        return Rvk10::Web::Response(m_status, "");
    }
    void cancel() override {}

private:
    std::vector<std::string> &m_posts;
    int m_status;
};

// The service's host and key for one test.
class Configured {
public:
    explicit Configured(const KeyPair &keys)
    {
        setenv("RVK10_STAT_HOST", "127.0.0.1:9", 1);
        setenv("RVK10_STAT_KEY", keys.hex().c_str(), 1);
    }
    // As a destructor this also runs when a failed ASSERT leaves the test early. The variables are
    // process-wide and would otherwise configure the tests that follow.
    ~Configured()
    {
        unsetenv("RVK10_STAT_HOST");
        unsetenv("RVK10_STAT_KEY");
    }
};

}

TEST(Monitoring, TextsOfOffsetsChannelsAndPlatforms)
{
    // Offsets are in seconds and are cut to whole minutes before the sign is chosen: -59 is zero
    // minutes and prints with a plus, -60 is the first to print a minus. The last one, -19800
    // seconds, is 330 minutes, hence 5 hours 30.
    const std::pair<long, const char *> offsets[] = {
        {3 * 3600, "+0300"}, {-30, "+0000"}, {-59, "+0000"}, {-60, "-0001"}, {-1800, "-0030"}, {-(5 * 3600 + 1800), "-0530"},
    };
    for (const auto &[offset, text] : offsets)
        EXPECT_EQ(tzOffset(offset), text) << offset;
    EXPECT_EQ(channelToString(0), "usb");
    EXPECT_EQ(channelToString(4), "tcp");
    EXPECT_EQ(channelToString(7), "remote");
    EXPECT_EQ(channelToString(8), "unknown");
    EXPECT_EQ(channelToString(-1), "unknown");
    EXPECT_EQ(platformToString(1), "orbek-2.5");
    EXPECT_EQ(platformToString(2), "orbek-5.0");
    EXPECT_EQ(platformToString(3), "unknown");
}

// The time is passed in as the last argument, so no waiting is needed. The send times outlive a
// single call and are shared by the whole process, which is why the tests use serial numbers of
// their own.
TEST(Monitoring, ARegisterIsReportedOnceInEightHours)
{
    const KeyPair keys;
    const MonitoringDeviceData data = device("MON-CACHE-1");
    bool ready = false;
    EXPECT_FALSE(collect(data, ready, keys.publicKey, 100000).empty());
    EXPECT_TRUE(ready);
    // One second short of the interval is still refused; exactly the interval, further down, is
    // due again.
    EXPECT_TRUE(collect(data, ready, keys.publicKey, 100000 + REPORT_INTERVAL - 1).empty());
    EXPECT_FALSE(ready);
    // The same serial number on the other platform is another register.
    collect(device("MON-CACHE-1", 1), ready, keys.publicKey, 100001);
    EXPECT_TRUE(ready);
    collect(data, ready, keys.publicKey, 100000 + REPORT_INTERVAL);
    EXPECT_TRUE(ready);
    reset(data);
    collect(data, ready, keys.publicKey, 100000 + REPORT_INTERVAL + 1);
    EXPECT_TRUE(ready) << "a forgotten register is due at once";
    setenv("KMV10_STAT_DEBUG", "1", 1);
    collect(data, ready, keys.publicKey, 100000 + REPORT_INTERVAL + 2);
    EXPECT_TRUE(ready) << "the debug switch reports every time";
    // Left set, the switch would make the routine test's "nothing within eight hours" pass send a
    // record.
    unsetenv("KMV10_STAT_DEBUG");
}

TEST(Monitoring, NothingIsCollectedWithoutAValidKey)
{
    const MonitoringDeviceData data = device("MON-NOKEY-1");
    // Starts as true to show that a refusal clears the flag rather than leaving it alone.
    bool ready = true;
    unsetenv("RVK10_STAT_KEY");
    // Without a key argument the key is taken from the environment.
    EXPECT_TRUE(collect(data, ready).empty());
    EXPECT_FALSE(ready);
    // The first text is too short for a key, the second has characters that are not hex digits.
    for (const char *bad : {"abc", "zz00000000000000000000000000000000000000000000000000000000000000"}) {
        setenv("RVK10_STAT_KEY", bad, 1);
        EXPECT_TRUE(collect(data, ready).empty()) << bad;
        EXPECT_FALSE(ready);
    }
    unsetenv("RVK10_STAT_KEY");
    // Refusals for a missing key did not count as reports.
    const KeyPair keys;
    collect(data, ready, keys.publicKey, 5000);
    EXPECT_TRUE(ready);
}

TEST(Monitoring, TheRecordIsPaddedAndSealedForTheKey)
{
    const KeyPair keys;
    for (const std::size_t length : {std::size_t(0), std::size_t(127), std::size_t(128), std::size_t(256)}) {
        SCOPED_TRACE(length);
        const std::string text(length, 'x');
        const std::string sealed = seal(text, keys.publicKey);
        // At least one zero byte is always added, so a text that fills its block gets a whole
        // extra one: 127 gives 128, but 128 gives 256. The other 48 bytes are the seal's one-time
        // public key (32) and authentication tag (16).
        const std::size_t padded = (length / 128 + 1) * 128;
        ASSERT_EQ(sealed.size(), padded + 48);
        const std::string plain = keys.open(sealed);
        ASSERT_EQ(plain.size(), padded);
        EXPECT_EQ(plain.substr(0, length), text);
        EXPECT_EQ(plain.substr(length), std::string(padded - length, '\0'));
    }
    EXPECT_EQ(seal(std::string(256, 'x'), keys.publicKey).size(), 432u);
}

TEST(Monitoring, TheEnvelopeCarriesTheSealedRecord)
{
    const KeyPair keys;
    bool ready = false;
    // This time is midnight UTC of the date expected in "request_time" below.
    const std::string text = collect(device("MON-ENV-1"), ready, keys.publicKey, 1766102400);
    ASSERT_TRUE(ready);
    EXPECT_NE(text.back(), '\n');
    Json::Value envelope;
    ASSERT_TRUE(Rvk10::Utils::JsonUtils::parse(text, envelope));
    EXPECT_EQ(envelope["request_ids"]["X-Orbek-Monitoring-KktSerialNumber"], "MON-ENV-1");
    EXPECT_EQ(envelope["request_ids"]["X-Orbek-Monitoring-DeviceName"], "tavo10");
    EXPECT_EQ(envelope["request_time"], "2025-12-19 00:00:00");
    EXPECT_EQ(envelope["request_version"], "1.2");
    const std::vector<unsigned char> sealed = Rvk10::Utils::base64_decode(envelope["request_data"]["encrypted"].asString());
    std::string plain = keys.open(std::string(sealed.begin(), sealed.end()));
    ASSERT_FALSE(plain.empty());
    // The padding guarantees a zero byte and JSON text holds no raw one, so the first zero ends
    // the record. Had the message not opened, find() would return npos and resize() would throw,
    // hence the check before it.
    plain.resize(plain.find('\0'));
    ASSERT_EQ(plain.back(), '\n');
    Json::Value record;
    ASSERT_TRUE(Rvk10::Utils::JsonUtils::parse(plain, record));
    EXPECT_EQ(record["driver"]["version"], 10100800);
    EXPECT_EQ(record["driver"]["version_type"], "r");
    EXPECT_EQ(record["driver"]["version_str"], "10.10.8.0");
    EXPECT_EQ(record["driver"]["uptime"], 1766102400 - 1000);
    EXPECT_EQ(record["kkt"]["sn"], "MON-ENV-1");
    EXPECT_EQ(record["kkt"]["platform"], "orbek-5.0");
    EXPECT_EQ(record["kkt"]["model"], 500);
    EXPECT_EQ(record["kkt"]["channel"], "tcp");
    EXPECT_EQ(record["settings"]["electronically"], 3);
    EXPECT_EQ(record["settings"]["merge_all"], true);
    EXPECT_EQ(record["settings"]["merge_marks"], false);
    EXPECT_EQ(record["settings"]["12"], "значение");
    // The offset depends on the machine, so only its length is checked: a sign and four digits.
    EXPECT_EQ(record["os"]["tz"].asString().size(), 5u);
    for (const char *member : {"build", "os", "device", "app"})
        EXPECT_TRUE(record[member].isObject()) << member;
}

// The blocks build on each other through the shared posts and the send-time cache, so their order
// matters. The routine's body is called directly on the test's thread, and its posts are complete
// when it returns.
TEST(Monitoring, TheRoutinePostsOnceOverHttpsOnlyWhenConfigured)
{
    const KeyPair keys;
    std::vector<std::string> posts;
    {
        // No host and key: nothing.
        CollectorRoutine routine(device("MON-ROUTINE-1"), new RecordingClient(posts, 200));
        routine.thread_routine();
        EXPECT_TRUE(posts.empty());
    }
    const Configured configured(keys);
    {
        // A refused post is not tried again over plain HTTP.
        CollectorRoutine routine(device("MON-ROUTINE-1"), new RecordingClient(posts, 404));
        // The refused post still counts as a report: the next block, for the same register, sends
        // nothing.
        routine.thread_routine();
        ASSERT_EQ(posts.size(), 1u);
        EXPECT_EQ(posts[0].rfind("127.0.0.1:9/static https {", 0), 0u) << posts[0];
    }
    {
        // Reported within eight hours: nothing.
        CollectorRoutine routine(device("MON-ROUTINE-1"), new RecordingClient(posts, 200));
        routine.thread_routine();
        EXPECT_EQ(posts.size(), 1u);
    }
    {
        // A pass cancelled before it posts sends nothing and leaves the register due.
        CollectorRoutine routine(device("MON-ROUTINE-2"), new RecordingClient(posts, 200));
        routine.cancel();
        routine.thread_routine();
        EXPECT_EQ(posts.size(), 1u);
        CollectorRoutine again(device("MON-ROUTINE-2"), new RecordingClient(posts, 200));
        again.thread_routine();
        EXPECT_EQ(posts.size(), 2u);
    }
}
