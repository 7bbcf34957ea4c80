// What the answers of the JSON interface say about the register: the fiscal
// storage's number (not the register's serial number), the real number of a
// shift document, and date-times marked "Z" that are UTC, also when the
// register's local time is in the other half of the zone's daylight-saving year.
#include "support/Counterparts.h"
#include "support/JsonDriver.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>

using namespace oxtest;

namespace {

// The register's serial number and its fiscal storage's number differ.
const std::vector<std::string> kIdentity{"--serial", "1111222233334", "--fs-number", "9999078900054321"};

TEST(JsonAnswers, FiscalStorageNumberAndShiftDocumentNumbers)
{
    Emulator emulator("tcp", kIdentity);
    ASSERT_NE(configureDriver(emulator, "v2").find("completed"), std::string::npos);
    const auto opened = runTaskValue(R"({"type":"openShift","password":1})").at("fiscalParams").as_object();
    EXPECT_EQ(opened.at("fnNumber").as_string(), "9999078900054321");
    const std::int64_t first = opened.at("fiscalDocumentNumber").to_number<std::int64_t>();
    EXPECT_GT(first, 0);

    const auto sale = runTaskValue(
        R"({"type":"sell","password":1,"items":[{"type":"position","name":"Чай","price":10,"quantity":1,"paymentObject":"commodity","paymentMethod":"fullPayment","tax":{"type":"none"}}],"payments":[{"type":"cash","sum":10}]})");
    const auto& params = sale.at("fiscalParams").as_object();
    EXPECT_EQ(params.at("fnNumber").as_string(), "9999078900054321");
    EXPECT_EQ(params.at("fiscalDocumentNumber").to_number<std::int64_t>(), first + 1);

    const auto closed = runTaskValue(R"({"type":"closeShift","password":1})").at("fiscalParams").as_object();
    EXPECT_EQ(closed.at("fnNumber").as_string(), "9999078900054321");
    EXPECT_EQ(closed.at("fiscalDocumentNumber").to_number<std::int64_t>(), first + 2);
}

// Puts the process's zone (TZ) back as it was, however the test ends.
struct ZoneRestore {
    const bool had = std::getenv("TZ") != nullptr;
    const std::string saved = had ? std::getenv("TZ") : "";
    ~ZoneRestore()
    {
        if (had)
            setenv("TZ", saved.c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }
};

// The register keeps the zone's local time (its clock set half a year ahead
// here, so that its time lies in the other half of the daylight-saving year
// from this moment's, whichever half this moment is in): the moment the
// answer states is still the one the register's clock shows.
TEST(JsonAnswers, TimesMarkedZAreUtcInEitherHalfOfTheDaylightSavingYear)
{
    const ZoneRestore restore;
    const long long halfYear = 182LL * 86400;
    // "XYZ-05": five hours east of UTC, without daylight saving.
    for (const char* zone : {"XYZ-05", "Europe/Berlin", "America/New_York", "Australia/Lord_Howe", "Europe/Moscow",
                             "Asia/Kathmandu"}) {
        for (const long long ahead : {0LL, halfYear}) {
            SCOPED_TRACE(std::string(zone) + " +" + std::to_string(ahead));
            setenv("TZ", zone, 1);
            tzset();
            Emulator emulator("tcp", {"--clock-offset", std::to_string(ahead)});
            ASSERT_NE(configureDriver(emulator, "v2").find("completed"), std::string::npos);
            const auto status = runTaskValue(R"({"type":"getDeviceStatus","password":1})");
            const std::string shown(status.at("deviceStatus").at("currentDateTime").as_string());
            std::tm tm{};
            ASSERT_NE(strptime(shown.c_str(), "%Y-%m-%dT%H:%M:%SZ", &tm), nullptr) << shown;
            const long long difference =
                static_cast<long long>(timegm(&tm)) - static_cast<long long>(std::time(nullptr)) - ahead;
            EXPECT_LT(std::llabs(difference), 120) << shown;
        }
    }
}

} // namespace
