// Software versions of a protocol 5.0 register.
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "services/error_code_of.h"
#include "services/fake_orbek50_device.h"
#include "services/orbek50_fwversion_info.h"

using namespace ServicesTest;
using Rvk10::FiscalPrinter::Orbek::FwVersion;
using Rvk10::FiscalPrinter::Orbek::Orbek50FwVersionInfo;

// Checks how version texts become comparable numbers, and how the versions of a register are
// fetched and kept. The first test runs FwVersion::fromString over whole, partial and malformed
// texts, then compares versions by the resulting number. The second scripts the answers of a fake
// device and counts its requests: one for the six version fields, one for the debug flag, and none
// once the versions are stored.
TEST(FirmwareVersions, ParsedFromTheDevicesText)
{
    struct Case {
        const wchar_t *text;
        std::int64_t number;
        const wchar_t *shown;
        bool candidate;
    };
    // The number is major * 1000000 + minor * 1000 + patch, so 5.8.12 gives 5008012. A text
    // without exactly three parts gives 0 but keeps its wording. A part that cannot be read counts
    // as 0: "x", an empty part, "1 " with its trailing space, and 65536.
    const std::vector<Case> cases = {
        {L"", 0, L"0.0.0", false},
        {L"5.0.0", 0, L"0.0.0", false},
        {L"5.8.12", 5008012, L"5.8.12", false},
        {L"5.8.12-rc3", 5008012, L"5.8.12-rc3", true},
        {L"5.8", 0, L"5.8", false},
        {L"5.8.1.2", 0, L"5.8.1.2", false},
        {L" 5.8. 1", 5008001, L" 5.8. 1", false},
        {L"5.x.1", 5000001, L"5.x.1", false},
        {L"5..1", 5000001, L"5..1", false},
        {L"5.8.1 ", 5008000, L"5.8.1 ", false},
        {L"1.65536.0", 1000000, L"1.65536.0", false},
        {L"1.999.0-beta", 1999000, L"1.999.0-beta", false},
    };
    for (const Case &c : cases) {
        const FwVersion version = FwVersion::fromString(c.text);
        EXPECT_EQ(version.asNumber(), c.number) << c.text;
        EXPECT_EQ(version.asString(), c.shown) << c.text;
        EXPECT_EQ(version.isReleaseCandidate(), c.candidate) << c.text;
    }
    // Comparison goes by the number, so the -rc3 suffix makes no difference.
    EXPECT_EQ(FwVersion::fromString(L"5.8.12-rc3"), FwVersion::fromString(L"5.8.12"));
    // "5.8" has two parts and so the number 0, which is below the 1 of 0.0.1.
    EXPECT_LT(FwVersion::fromString(L"5.8"), FwVersion::fromString(L"0.0.1"));
    EXPECT_LT(FwVersion::fromString(L"1.999.0"), FwVersion::fromString(L"2.0.0"));
    // 1 * 1000000 + 1000 * 1000 is 2000000, the same as for 2.0.0: a minor part above 999 runs
    // into the major one.
    EXPECT_EQ(FwVersion::fromString(L"1.1000.0"), FwVersion::fromString(L"2.0.0")) << "the numbers overlap";
    EXPECT_GE(FwVersion::fromString(L"2.0.0"), FwVersion::fromString(L"1.9.9"));
    EXPECT_NE(FwVersion::fromString(L"2.0.0"), FwVersion::fromString(L"2.0.1"));
    EXPECT_EQ(FwVersion(1, 2, 3, L"").asString(), L"1.2.3");
}

TEST(FirmwareVersions, DeviceVersionsLoadedOnce)
{
    // Fields 2 to 5 are read as etalon, templates, firmware and boot; the first two are no version
    // texts.
    const Fields six = {bytes("x"), bytes("y"), bytes("5.9.0"), bytes("1.2.3"), bytes("5.9.1-rc1"), bytes("1.0.0")};
    struct Case {
        const char *name;
        std::vector<std::function<Fields(const Request &)>> answers;  // in request order
        int firstError;
        int requests;  // after two reads of the versions
        const wchar_t *firmware;
        bool debug;
    };
    const auto versions = [six](const Request &) { return six; };
    const auto failing = [](int code) {
        return [code](const Request &) -> Fields { throw FakeOrbek50Device::failure(code); };
    };
    const auto debugField = [](const char *value) {
        return [value](const Request &) -> Fields { return {bytes("1"), bytes(value)}; };
    };
    // Five fields end the first read without an error and without a debug request, so the second
    // read asks for both: 1 + 2 = 3 requests. A failed versions request also leaves nothing stored
    // and counts the same way.
    const std::vector<Case> cases = {
        {"versions and a debug build", {versions, debugField("1")}, 0, 2, L"5.9.1-rc1", true},
        {"release build", {versions, debugField("0")}, 0, 2, L"5.9.1-rc1", false},
        {"a debug answer of another length", {versions, debugField("11")}, 0, 2, L"5.9.1-rc1", false},
        {"a failing debug request is ignored", {versions, failing(LIBRVK_ERROR_NOT_SUPPORTED)}, 0, 2, L"5.9.1-rc1",
         false},
        {"five fields: nothing stored, asked again",
         {[](const Request &) { return Fields(5); }, versions, debugField("1")}, 0, 3, L"5.9.1-rc1", true},
        {"a failing versions request reaches the caller",
         {failing(LIBRVK_ERROR_NO_CONNECTION), versions, debugField("0")}, LIBRVK_ERROR_NO_CONNECTION, 3,
         L"5.9.1-rc1", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        FakeOrbek50Device device;
        std::size_t next = 0;
        device.handler = [&](const Request &request) -> Fields {
            EXPECT_EQ(request.channel, 'F');
            EXPECT_EQ(request.group, '2');
            // A request beyond the script fails, and it still shows in the request count below.
            if (next >= c.answers.size())
                throw FakeOrbek50Device::failure(LIBRVK_ERROR_INTERNAL);
            return c.answers[next++](request);
        };
        Orbek50FwVersionInfo info(&device);
        EXPECT_EQ(codeOf([&] { info.firmware(); }), c.firstError);
        EXPECT_EQ(info.firmware().asString(), c.firmware);
        EXPECT_EQ(info.isFirmwareDebug(), c.debug);
        EXPECT_EQ(info.etalon().asString(), L"5.9.0");
        EXPECT_EQ(info.templates().asString(), L"1.2.3");
        EXPECT_EQ(info.boot().asNumber(), 1000000);
        EXPECT_EQ(static_cast<int>(device.requests.size()), c.requests);
    }

    // Without a device the getters give version 0 and no debug build.
    Orbek50FwVersionInfo detached(nullptr);
    EXPECT_EQ(detached.firmware().asNumber(), 0);
    EXPECT_FALSE(detached.isFirmwareDebug());
}
