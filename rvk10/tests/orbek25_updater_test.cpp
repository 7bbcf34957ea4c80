// The protocol 2.x device as the firmware updater's backend: the register's description for
// the update server (a failed step keeps what was read), and the refusal of an update in an
// open document or shift; against a scripted register and the emulator's 2.x mode.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "librvk10_constants.h"
#include "orbek25/orbek25_fiscal_printer.h"
#include "p2x_bench.h"
#include "p2x_emulator.h"

using P2x::Bytes;
using P2x::errorOf;
using P2x::hex;
using Info = Rvk10::FiscalPrinter::Updater::IUpdaterBackend::DeviceInfo;

namespace {

// A register that describes itself; `release` answers the version of unit 17.
void describe(P2x::DeviceBench &bench, const char *release)
{
    // Numbers come two decimal digits to a byte, so 12h 34h 56h is the serial number 123456, and
    // 37h in the next answer becomes version "3.7".
    bench.on("91 16 00 00", {"55 00 00 00 00 12 34 56"});
    bench.on("91 24 00 00", {"55 00 37"});
    // The model is the fourth byte, 43h, and is kept as a plain number. The name starts at the
    // twelfth byte: 4Fh 52h 42h is "ORB".
    bench.on("A5", {"55 00 00 43 00 00 00 00 00 00 00 4F 52 42"});
    // Leading zeros are dropped from these versions: 01h 23h is expected as "123", and 08h 90h for
    // the release as "890".
    bench.on("9D 03", {"55 00 00 00 00 01 23"});
    bench.on("9D 91", {"55 00 00 00 00 45 67"});
    bench.on("9D 11", {release});
}

// Counts the updater's calls; it has no image unless given one.
struct CountingUpdater : Rvk10::FiscalPrinter::Orbek::IUpdaterWorker {
    // Kept in call order, so that comparing the list checks the sequence as well as the calls
    // themselves.
    std::vector<std::string> calls;
    bool isNeedUpdateFW(const std::wstring &) override
    {
        // Answering yes lets the update go on to ask for the image.
        calls.push_back("need");
        return true;
    }
    bool getFW(const std::wstring &, Rvk10::Utils::CmdBuf &) override
    {
        // Returning false without touching the buffer stops the update here, before anything could
        // be flashed.
        calls.push_back("image");
        return false;
    }
    void startUpdate(const std::wstring &) override { calls.push_back("start update"); }
    void sendUpdateStatus(const std::wstring &, double, const std::wstring &) override { calls.push_back("status"); }
    void finishUpdate(bool, const std::wstring &, const std::wstring &) override { calls.push_back("finish"); }
    void start() override { calls.push_back("start"); }
    void stop() override { calls.push_back("stop"); }
};

}

TEST(Orbek25UpdaterBackend, TheRegisterDescribesItselfForTheUpdateServer)
{
    struct Case {
        const char *release;
        bool filled;
        const wchar_t *expected;
    };
    // A refusal with 6Dh is an ordinary result with an empty release, while 6Ch makes the whole
    // call return false.
    const Case cases[] = {
        {"55 00 00 00 00 08 90", true, L"890"},
        {"55 6D", true, L""}, // no unit 17 on this register (error 49)
        {"55 6C", false, L""}, // any other refusal is a failed description
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.release);
        P2x::DeviceBench bench;
        describe(bench, c.release);
        Info info;
        // A value left over from before shows whether the release is really written: for 6Dh it
        // has to be replaced by an empty string, not merely left alone.
        info.release = L"stale";
        EXPECT_EQ(c.filled, bench.device->fillDeviceInfo(info));
        // These fields are checked for the refused case too, since a failure at the release must
        // not lose what was read earlier.
        EXPECT_EQ(1, info.platform);
        EXPECT_EQ(bench.device->getSerialNumber(), info.deviceID);
        // Searched for rather than compared, so the test does not fix what else the id contains
        // around the register's digits.
        EXPECT_NE(std::wstring::npos, info.deviceID.find(L"123456")) << info.deviceID;
        EXPECT_EQ(info.deviceID, info.id);
        EXPECT_EQ(L"3.7", info.controlUnitVersion);
        EXPECT_EQ(0x43, info.model);
        EXPECT_EQ(L"ORB", info.name);
        EXPECT_EQ(L"123", info.boot);
        EXPECT_EQ(L"4567", info.app);
        // After a failed description the release is left unchecked; callers are told by the return
        // value.
        if (c.filled) {
            EXPECT_EQ(c.expected, info.release);
        }
        EXPECT_TRUE(info.scripts.empty());
    }
}

TEST(Orbek25UpdaterBackend, AConnectionLostAfterTheSerialNumberKeepsTheDeviceId)
{
    P2x::DeviceBench bench;
    bool serialRead = false;
    bench.link->answerCommands([&](const Bytes &command) {
        // Tested before the command is looked at, so from the second command after the serial
        // number on, even a repeated serial number read gets an empty answer.
        if (serialRead)
            return Bytes(); // the register is gone
        if (command == hex("91 16 00 00")) {
            serialRead = true;
            return hex("55 00 00 00 00 12 34 56");
        }
        return hex("55 00");
    });
    Info info;
    EXPECT_FALSE(bench.device->fillDeviceInfo(info));
    EXPECT_NE(std::wstring::npos, info.deviceID.find(L"123456")) << info.deviceID;
    // What would have been read after the serial number keeps its initial value, here empty
    // strings and model 0.
    EXPECT_TRUE(info.controlUnitVersion.empty());
    EXPECT_TRUE(info.name.empty());
    EXPECT_EQ(0, info.model);
}

TEST(Orbek25UpdaterBackend, AnUpdateIsRefusedInAnOpenDocumentOrShift)
{
    struct Case {
        const char *receipt;
        const char *shift;
        int error;
    };
    // The last byte of each answer decides: 01h is an open document, and any shift state but 00h
    // refuses the update. The second row has both open and expects the document's error, so the
    // document takes precedence over the shift.
    const Case cases[] = {
        {"55 00 00 01", "55 00 00", LIBRVK_ERROR_DENIED_IN_OPENED_RECEIPT},
        {"55 00 00 01", "55 00 01", LIBRVK_ERROR_DENIED_IN_OPENED_RECEIPT},
        {"55 00 00 00", "55 00 01", LIBRVK_ERROR_DENIED_IN_OPENED_SHIFT},
        {"55 00 00 00", "55 00 02", LIBRVK_ERROR_DENIED_IN_OPENED_SHIFT}, // expired, still open
        {"55 00 00 00", "55 00 00", 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.receipt) + " / " + c.shift);
        P2x::DeviceBench bench;
        bench.on("91 13 00 00", {c.receipt});
        bench.on("91 12 00 01", {c.shift});
        CountingUpdater updater;
        bench.device->setUpdaterWorker(&updater);
        // The last row expects 0 although no image is available: a missing image ends forceUpdate
        // quietly, without an exception.
        EXPECT_EQ(c.error, errorOf([&] { bench.device->forceUpdate(); }));
        // Refused: the updater is not even asked; allowed: its missing image ends the update.
        const std::vector<std::string> expected =
            c.error ? std::vector<std::string>{} : std::vector<std::string>{"need", "image"};
        EXPECT_EQ(expected, updater.calls);
        // Holds for the allowed row as well, because the update stops at the missing image before
        // its first ECh command.
        for (const Bytes &command : bench.commands())
            EXPECT_NE(0xEC, command[0]) << "nothing of the update sent";
    }
}

TEST(Orbek25UpdaterBackendOnEmulator, TheEmulatedRegisterDescribesItself)
{
    P2x::OnEmulator<> on;
    Info info;
    // The emulator's own values are not fixed here, so the checks below ask for filled fields and
    // a consistent serial number rather than exact texts.
    ASSERT_TRUE(on.device->fillDeviceInfo(info));
    EXPECT_EQ(1, info.platform);
    EXPECT_FALSE(info.deviceID.empty());
    EXPECT_EQ(on.device->getSerialNumber(), info.deviceID);
    EXPECT_FALSE(info.name.empty());
    EXPECT_FALSE(info.app.empty());
    EXPECT_FALSE(info.boot.empty());
    // The dot shows that the version byte was split into its two digits, as 37h becomes "3.7" on
    // the scripted register.
    EXPECT_NE(std::wstring::npos, info.controlUnitVersion.find(L'.'));
}
