// The protocol 2.x device's command exchange against a scripted register: flags, passwords,
// modes, the conversion of link failures and register errors, and the recovery that the
// register's answers ask for.
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <thread>

#include "librvk10_constants.h"
#include "orbek25/orbek25_fiscal_printer.h"
#include "orbek25/orbek25_transport_30.h"
#include "p2x_bench.h"
#include "utils/exception.h"
#include "utils/os_utils.h"

using Rvk10::FiscalPrinter::Settings;
using Rvk10::FiscalPrinter::Orbek::OrbekFiscalPrinter;
using Rvk10::Utils::CmdBuf;
using P2x::Bytes;
using P2x::hex;

namespace {

// The device with the finishing operations of other parts recorded instead of run.
class Device : public OrbekFiscalPrinter {
public:
    Device(const Settings &settings, ScriptedPort *port) : OrbekFiscalPrinter(nullptr, settings, port, timings()) {}
    // Names of the finishing operations in call order. Cases compare the whole list, so an
    // operation that runs twice or unasked fails them.
    std::vector<std::string> finished;

protected:
    void doPrintZReport() override { finished.push_back("z-report"); }
    void doOpenShift() override { finished.push_back("open shift"); }
    // Returns at once without looking at its arguments. No case below expects "wait", so a
    // recovery that got here would show up as a mismatch in the list.
    void waitEndOfReport(int, const std::set<int> &, const std::set<int> &) override { finished.push_back("wait"); }

private:
    static Rvk10::FiscalPrinter::Orbek::Orbek25Timings timings()
    {
        // The shared test timings with a pause of 1 ms and 5 repeats for a busy answer, so that a
        // register that is busy for ever uses up its repeats within milliseconds.
        auto t = P2x::fastTimings();
        t.busyRepeatPauseMs = 1;
        t.busyRepeats = 5;
        return t;
    }
};

using Bench = P2x::Bench<Device>;
using P2x::errorOf;

TEST(Orbek25Device, Command47hAsksForNoResult)
{
    Bench bench;
    // The acceptance A1h is the whole script: a query that asks for no result ends there and
    // returns an empty answer.
    bench.link->script({P2x::Register::answer("A1")});
    EXPECT_TRUE(bench.device->query(CmdBuf(hex("47 01"))).empty());
    bench.device->query(CmdBuf(hex("11")));
    const auto packets = bench.link->payloads();
    // Byte 1 of an add holds its flags. The first query sends one packet only, so packet 1 is
    // already the add of command 11h, the ordinary case for contrast.
    EXPECT_EQ(0x00, packets.at(0).at(1)) << "47h: no result asked";
    EXPECT_EQ(0x01, packets.at(1).at(1));
}

// One pair of passwords from the settings. With an error expected no add is ever sent, so
// addPassword is null in those rows.
struct PasswordCase {
    const wchar_t *access;
    const wchar_t *user;
    int error;
    const char *addPassword;  // the two password bytes of an add
};

TEST(Orbek25Device, PasswordsFromTheSettings)
{
    // An empty password counts as zero, and 99999999 is the largest value accepted: 100000000 is
    // refused. Signs, letters and a trailing space are refused too, not skipped. The third row
    // gives both passwords and shows that the add carries the access password, not the user's.
    const PasswordCase cases[] = {
        {L"", L"", 0, "00 00"},
        {L"1234", L"", 0, "12 34"},
        {L"99999999", L"12345678", 0, "99 99"},
        {L"-1", L"", LIBRVK_ERROR_INVALID_SETTINGS, nullptr},
        {L"100000000", L"", LIBRVK_ERROR_INVALID_SETTINGS, nullptr},
        {L"", L"-1", LIBRVK_ERROR_INVALID_SETTINGS, nullptr},
        {L"", L"12 ", LIBRVK_ERROR_INVALID_SETTINGS, nullptr},
        {L"", L"abc", LIBRVK_ERROR_INVALID_SETTINGS, nullptr},
    };
    for (const PasswordCase &c : cases) {
        SCOPED_TRACE(testing::Message() << "access '" << std::string(c.access, c.access + wcslen(c.access)) << "'");
        Settings settings;
        settings.AccessPassword = c.access;
        settings.UserPassword = c.user;
        // The passwords are checked while the device is being built, so the error comes out of the
        // bench's construction and there is no device to query.
        if (c.error) {
            EXPECT_EQ(c.error, errorOf([&] { Bench bench(settings); }));
            continue;
        }
        Bench bench(settings);
        bench.device->query(CmdBuf(hex("11")));
        const Bytes add = bench.link->payloads().at(0);
        // An add starts with C1h, the flags and the task id; the password follows in bytes 3 and 4
        // with two decimal digits to a byte, so 1234 goes out as 12h 34h.
        EXPECT_EQ(hex(c.addPassword), Bytes(add.begin() + 3, add.begin() + 5));
    }
}

struct ModeCase {
    const char *name;
    const char *modeAnswer;
    int mode;
    std::vector<Bytes> sent;
};

TEST(Orbek25Device, SetModeLeavesAndEntersWithTheUserPassword)
{
    // The byte after 55h in the answer to 45h holds the mode in its low half and the submode in
    // its high half: 32h is mode 2, submode 3, and counts as already being in mode 2. Otherwise
    // 48h leaves the current mode first, even when that is mode 0, and 56h enters the new one.
    // Without a user password 56h carries 00 00 00 30.
    const ModeCase cases[] = {
        {"leaving mode 2", "55 02 00", 0, {hex("45"), hex("48")}},
        {"already in mode 2 (submode 3)", "55 32 00", 2, {hex("45")}},
        {"entering mode 1", "55 00 00", 1, {hex("45"), hex("48"), hex("56 01 00 00 00 30")}},
    };
    for (const ModeCase &c : cases) {
        SCOPED_TRACE(c.name);
        Bench bench;
        bench.on("45", {c.modeAnswer});
        bench.device->setMode(c.mode);
        EXPECT_EQ(c.sent, bench.commands());
    }
    Settings settings;
    settings.UserPassword = L"12345678";
    Bench bench(settings);
    bench.device->setMode(3);
    EXPECT_EQ(hex("56 03 12 34 56 78"), bench.commands().back());
}

struct RecoveryCase {
    const char *name;
    const char *command;
    // The register's replies to each command, given in turn with the last one repeated; a single
    // 76h therefore means busy for ever.
    std::vector<std::pair<const char *, std::vector<const char *>>> answers;
    int error;  // 0: the command succeeds
    std::vector<std::string> finished;
    const wchar_t *description = nullptr;
};

TEST(Orbek25Device, RegisterErrorsAndTheirRecovery)
{
    // An answer is 55h and an error code. A lone 1Ah is cured by repeating the command; the Z
    // report runs only when the repeat fails too, and the error is still raised. The mode case F7h
    // answers 01h first, so the fault is found only if the mode is read again. EEh leads to the
    // read 91 37, whose fifth byte is the class: in class 2 the bytes 04 4D are tag 044Dh = 1101,
    // and in class 4 the value 03h has bits 0 and 1 set, of which bit 0 decides.
    const RecoveryCase cases[] = {
        {"plain error", "11", {{"11", {"55 3D"}}}, LIBRVK_ERROR_COMMODITY_NOT_FOUND, {}},
        {"busy fiscal storage command in mode 57h", "A4 30", {{"A4 30", {"55 76"}}, {"45", {"55 57 00"}}},
         LIBRVK_ERROR_RTC_FAULT, {}},
        {"busy fiscal storage command in mode F7h", "A4 30", {{"A4 30", {"55 76"}}, {"45", {"55 01 00", "55 F7 00"}}},
         LIBRVK_ERROR_HARD_FAULT, {}},
        {"busy once, then done", "11", {{"11", {"55 76", "55 00"}}}, 0, {}},
        {"busy for ever ends in busy", "11", {{"11", {"55 76"}}}, LIBRVK_ERROR_BUSY, {}},
        {"invalid mode in mode 67h", "11", {{"11", {"55 66"}}, {"45", {"55 67 00"}}}, LIBRVK_ERROR_RTC_FAULT, {}},
        {"invalid mode in mode F7h", "11", {{"11", {"55 66"}}, {"45", {"55 F7 00"}}}, LIBRVK_ERROR_HARD_FAULT, {}},
        {"invalid mode", "11", {{"11", {"55 66"}}, {"45", {"55 01 00"}}}, LIBRVK_ERROR_INVALID_MODE, {}},
        {"report interrupted on every attempt", "11", {{"11", {"55 1A"}}}, LIBRVK_ERROR_BLOCKED_BY_REPORT_INTERRUPTION,
         {"z-report"}},
        {"report interrupted once", "11", {{"11", {"55 1A", "55 00"}}}, 0, {}},
        {"extended information: class 4, bit 0 first", "11", {{"11", {"55 EE"}}, {"91 37 00 00", {"55 00 00 00 04 03"}}},
         LIBRVK_ERROR_INVALID_MODE, {}},
        {"extended information: tag not set", "11", {{"11", {"55 EE"}}, {"91 37 00 00", {"55 00 00 00 02 06 04 4D"}}},
         LIBRVK_ERROR_FISCAL_PROPERTY_WRITE, {}, L"Не задан реквизит 1101"},
        {"extended information: receipt closing interrupted", "11",
         {{"11", {"55 EE"}}, {"91 37 00 00", {"55 00 00 00 03 01 03"}}}, LIBRVK_ERROR_CLOSE_RECEIPT_INTERRUPTED, {}},
        {"extended information: shift opening interrupted twice, finished", "11",
         {{"11", {"55 EE", "55 EE", "55 00"}}, {"91 37 00 00", {"55 00 00 00 03 01 02"}}}, 0, {"open shift"}},
        {"extended information unsupported", "11", {{"11", {"55 EE"}}, {"91 37 00 00", {"55 6C"}}}, LIBRVK_ERROR_UNKNOWN, {}},
        {"extended information: unknown word", "11", {{"11", {"55 EE"}}, {"91 37 00 00", {"55 00 00 00 07 07"}}},
         LIBRVK_ERROR_UNKNOWN, {}},
    };
    for (const RecoveryCase &c : cases) {
        SCOPED_TRACE(c.name);
        Bench bench;
        for (const auto &[command, replies] : c.answers)
            bench.on(command, replies);
        try {
            bench.device->query(CmdBuf(hex(c.command)));
            // Reached only when the query returned, so it fails a case that expects an error. The
            // handler covers the reverse: an exception in a case with error 0 fails on its code.
            EXPECT_EQ(0, c.error);
        } catch (const Rvk10::Utils::Exception &e) {
            EXPECT_EQ(c.error, e.code());
            if (c.description) {
                EXPECT_EQ(std::wstring(c.description), e.description());
            }
        }
        // Checked after success and failure alike, since a finishing operation may run and the
        // command still fail.
        EXPECT_EQ(c.finished, bench.device->finished);
    }
}

TEST(Orbek25Device, FiscalStorageErrorsReadItsDiagnosticsFirst)
{
    Bench bench;
    bench.on("A4 30", {"55 D3"});
    // The 02 in this answer makes the read go on with 91 32 01 02; the diagnostics are complete
    // before the error is raised.
    bench.on("91 32 00 00", {"55 00 00 02 AA"});
    bench.on("91 32 01 02", {"55 00 00 02 BB"});
    // D3h is D0h + 3, and the driver's codes run in parallel from the one for D0h.
    EXPECT_EQ(LIBRVK_ERROR_FN_ACTIVATION_DENIED + 3, errorOf([&] { bench.device->query(CmdBuf(hex("A4 30"))); }));
    const std::vector<Bytes> sent = {hex("A4 30"), hex("91 40 00 00"), hex("91 32 00 00"), hex("91 32 01 02")};
    EXPECT_EQ(sent, bench.commands());
}

TEST(Orbek25Device, LinkFailuresBecomeConnectionErrors)
{
    Bench bench;
    // Eight silent steps outlast the add and its six repeated requests, so the bench never falls
    // back to answering.
    bench.link->script({P2x::Register::silent(), P2x::Register::silent(), P2x::Register::silent(),
                        P2x::Register::silent(), P2x::Register::silent(), P2x::Register::silent(),
                        P2x::Register::silent(), P2x::Register::silent()});
    EXPECT_EQ(LIBRVK_ERROR_NO_CONNECTION, errorOf([&] { bench.device->query(CmdBuf(hex("11")), 20); }));
    bench.port->breakLink();
    Settings settings;
    // Without reconnecting, a broken link is reported as lost at once instead of ending as a
    // missing answer.
    settings.AutoReconnect = false;
    Bench lost(settings);
    lost.port->breakLink();
    EXPECT_EQ(LIBRVK_ERROR_CONNECTION_LOST, errorOf([&] { lost.device->query(CmdBuf(hex("11"))); }));
}

TEST(Orbek25Device, OnlyTheUpdateThreadMayExchangeDuringAnUpdate)
{
    Bench bench;
    bench.device->setUpdateTID(static_cast<std::uint64_t>(Rvk10::Utils::OSUtils::getCurrentTID()));
    EXPECT_EQ(0, errorOf([&] { bench.device->query(CmdBuf(hex("11"))); }));
    int other = 0;
    // The code is caught inside the thread, because an exception that leaves a thread's function
    // ends the program. The join comes before the check, so the value is complete when it is read.
    std::thread([&] { other = errorOf([&] { bench.device->query(CmdBuf(hex("11"))); }); }).join();
    EXPECT_EQ(LIBRVK_ERROR_DENIED_DURING_UPDATE, other);
    // An id of 0 lifts the restriction. The variable still holds the refusal from before, so the 0
    // expected below can only come from the new query.
    bench.device->setUpdateTID(0);
    std::thread([&] { other = errorOf([&] { bench.device->query(CmdBuf(hex("11"))); }); }).join();
    EXPECT_EQ(0, other);
}

}
