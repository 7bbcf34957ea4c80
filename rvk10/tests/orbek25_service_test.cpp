// Service commands of the protocol 2.x device: their bytes, limits and fallbacks against a
// scripted register, and raw commands against the emulator's 2.x mode.
#include <gtest/gtest.h>

#include "librvk10_constants.h"
#include "orbek25/orbek25_fiscal_printer.h"
#include "p2x_bench.h"
#include "p2x_emulator.h"
#include "utils/array_property.h"
#include "utils/exception.h"

using P2x::Bytes;
using P2x::DeviceBench;
using P2x::errorOf;
using P2x::hex;
using P2x::Outputs;
using P2x::Params;
using Method = void (P2x::Device::*)(const Rvk10::Utils::Properties &, Rvk10::Utils::Properties &, const Rvk10::Utils::Properties &);

namespace {

// One call and its whole traffic: the inputs, the answers that differ from the bench's default
// success, the exact commands expected and the error. The error defaults to 0, so successful rows
// leave it out.
struct ServiceCase {
    const char *name;
    Method method;
    std::vector<std::pair<int, std::uint32_t>> integers;
    std::vector<std::pair<int, std::wstring>> texts;
    std::vector<std::pair<const char *, std::vector<const char *>>> answers;
    std::vector<Bytes> commands;
    int error = 0;
};

TEST(Orbek25Service, CommandsTheirLimitsAndFallbacks)
{
    using D = P2x::Device;
    const int F = LIBRVK_PARAM_FREQUENCY, DU = LIBRVK_PARAM_DURATION;
    const int ON = LIBRVK_PARAM_DRAWER_ON_TIMEOUT, OFF = LIBRVK_PARAM_DRAWER_OFF_TIMEOUT, N = LIBRVK_PARAM_DRAWER_ON_QUANTITY;
    // Drawer times are sent in units of 10 ms as packed decimal: 200 ms becomes 00 20 and 100 ms
    // becomes 00 10. The pulse count has one byte, so 99 is its limit. If part of the pulse
    // settings is missing, the plain command 80 is sent. A cut without a type tries 75 00 and,
    // when refused with 6C, 75 01. The clock's input is seconds since 1970: 1797597045 is
    // 18.12.2026 12:30:45 UTC. Rows with an error and no commands are refused before anything is
    // sent.
    const ServiceCase cases[] = {
        {"beep with a frequency only", &D::beep, {{F, 1000}}, {}, {}, {hex("47")}},
        {"beep at 2500 Hz for 3000 ms", &D::beep, {{F, 2500}, {DU, 3000}}, {}, {}, {hex("88 FE 90 2C")}},
        {"beep at 99 Hz", &D::beep, {{F, 99}, {DU, 10}}, {}, {}, {}, LIBRVK_ERROR_INVALID_PARAM},
        {"beep of 65536 ms", &D::beep, {{F, 100}, {DU, 65536}}, {}, {}, {}, LIBRVK_ERROR_INVALID_PARAM},
        {"drawer pulses", &D::openDrawer, {{ON, 200}, {OFF, 100}, {N, 99}}, {}, {}, {hex("85 00 20 00 10 99")}},
        {"drawer of 100 pulses", &D::openDrawer, {{ON, 200}, {OFF, 100}, {N, 100}}, {}, {}, {}, LIBRVK_ERROR_INVALID_PARAM},
        {"drawer on too long", &D::openDrawer, {{ON, 655360}, {OFF, 100}, {N, 1}}, {}, {}, {}, LIBRVK_ERROR_INVALID_PARAM},
        {"drawer without its pulses", &D::openDrawer, {{ON, 200}}, {}, {}, {hex("80")}},
        {"cut of a given type", &D::cut, {{LIBRVK_PARAM_CUT_TYPE, 1}}, {}, {}, {hex("75 01")}},
        {"only a partial cutter", &D::cut, {}, {}, {{"75 00", {"55 6C"}}}, {hex("75 00"), hex("75 01")}},
        {"no cutter, quietly", &D::cut, {{LIBRVK_PARAM_NO_ERROR_IF_NOT_SUPPORTED, 1}}, {}, {{"75 00", {"55 6C"}}, {"75 01", {"55 6C"}}},
         {hex("75 00"), hex("75 01")}},
        {"no cutter", &D::cut, {}, {}, {{"75 00", {"55 6C"}}, {"75 01", {"55 6C"}}}, {hex("75 00"), hex("75 01")},
         LIBRVK_ERROR_NOT_SUPPORTED},
        {"summary reset in mode 3", &D::resetSummary, {}, {}, {}, {hex("45"), hex("48"), hex("56 03 00 00 00 30"), hex("77")}},
        {"tables", &D::initTables, {}, {}, {}, {hex("48"), hex("71")}},
        {"clock", &D::writeDateTime, {{LIBRVK_PARAM_DATE_TIME, 1797597045}}, {}, {}, {hex("ED 18 12 26 12 30 45")}},
        {"clock of an older register, its time refused before the date", &D::writeDateTime, {{LIBRVK_PARAM_DATE_TIME, 1797597045}}, {},
         {{"ED 18 12 26 12 30 45", {"55 6C"}}, {"4B 12 30 45", {"55 66", "55 00"}}},
         {hex("ED 18 12 26 12 30 45"), hex("4B 12 30 45"), hex("45"), hex("64 18 12 26"), hex("4B 12 30 45")}},
        {"clock without a time", &D::writeDateTime, {}, {}, {}, {}, LIBRVK_ERROR_NO_REQUIRED_PARAM},
        {"MAC address and serial number", &D::initDevice, {}, {{LIBRVK_PARAM_MAC_ADDRESS, L"00:1a:2B:3c:4D:5e"}, {LIBRVK_PARAM_SERIAL_NUMBER, L"12345"}},
         {}, {hex("50 02 00 01 57 00 1A 2B 3C 4D 5E"), hex("45"), hex("48"), hex("56 05 00 00 00 30"), hex("61 00 00 00 00 01 23 45")}},
        {"a MAC address with a trailing blank", &D::initDevice, {}, {{LIBRVK_PARAM_MAC_ADDRESS, L"00:1A:2B:3C:4D:5E "}}, {}, {},
         LIBRVK_ERROR_INVALID_MAC_ADDRESS},
        {"a serial number not a number", &D::initDevice, {}, {{LIBRVK_PARAM_SERIAL_NUMBER, L"12a"}}, {}, {}, LIBRVK_ERROR_INVALID_SERIAL_NUMBER},
        {"an empty raw command", &D::runCommand, {}, {}, {}, {}, LIBRVK_ERROR_INVALID_COMMAND_FORMAT},
    };
    for (const ServiceCase &c : cases) {
        SCOPED_TRACE(c.name);
        DeviceBench bench;
        // Answers are scripted per case on a new bench, so a refusal set for one case cannot reach
        // the next.
        for (const auto &answer : c.answers)
            bench.on(answer.first, answer.second);
        Params params;
        for (const auto &input : c.integers)
            params.integer(input.first, input.second);
        for (const auto &input : c.texts)
            params.text(input.first, input.second);
        // A buffer does not fit the integer and text lists of a row, so it is added here. It is
        // present but empty, which must give "invalid command format"; a parameter left out
        // altogether gives a different error, checked at the end of the emulator test.
        if (c.method == &D::runCommand)
            params.list.push_back(new Rvk10::Utils::ArrayProperty(LIBRVK_PARAM_COMMAND_BUFFER, Rvk10::Utils::CmdBuf()));
        Outputs output;
        // The parentheses around the member access are needed, because a call binds tighter than
        // the .* operator.
        EXPECT_EQ(c.error, errorOf([&] { ((*bench.device).*(c.method))(params.list, output, {}); }));
        // The whole list is compared, so an extra command, a wrong order or a missing fallback
        // fails the case.
        EXPECT_EQ(c.commands, bench.commands());
    }
}

TEST(Orbek25Service, ARawCommandKeepsItsAnswerWhenTheRegisterRefusesIt)
{
    DeviceBench bench;
    // 6C is the refusal that makes the cut command try another form; a raw command must hand it
    // back as it is.
    bench.on("80", {"55 6C"});
    Params params;
    params.list.push_back(new Rvk10::Utils::ArrayProperty(LIBRVK_PARAM_COMMAND_BUFFER, Rvk10::Utils::CmdBuf(hex("80"))));
    Outputs output;
    EXPECT_EQ(LIBRVK_ERROR_NOT_SUPPORTED, errorOf([&] { bench.device->runCommand(params.list, output, {}); }));
    // The call ended with an error, yet the answer must already be in the output. This stops the
    // test before the next line would dereference null.
    ASSERT_TRUE(output.getLast(LIBRVK_PARAM_ANSWER_BUFFER));
    // The raw answer includes the leading 55 and the error code, not just the data after them.
    EXPECT_EQ(hex("55 6C"), output.getLast(LIBRVK_PARAM_ANSWER_BUFFER)->asArray().buffer());
    EXPECT_EQ(std::vector<Bytes>{hex("80")}, bench.commands()) << "no recovery on the raw path";
}

TEST(Orbek25ServiceOnEmulator, RawCommandsAnswerAsTheRegisterSends)
{
    P2x::OnEmulator<> on;
    struct Case {
        const char *command;
        const char *answerStart;
        int error;
    };
    // Only the beginning of an answer is given, since the rest may depend on the emulator's state.
    // In the answer to 45 the second byte is the mode, not an error code.
    const Case cases[] = {{"45", "55 00", 0}, {"91 18 00 00", "55 00 48 05 76", 0}, {"80", "55 6C", LIBRVK_ERROR_NOT_SUPPORTED}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.command);
        Params params;
        params.list.push_back(new Rvk10::Utils::ArrayProperty(LIBRVK_PARAM_COMMAND_BUFFER, Rvk10::Utils::CmdBuf(hex(c.command))));
        Outputs output;
        EXPECT_EQ(c.error, errorOf([&] { on.device->runCommand(params.list, output, {}); }));
        // Checked for the refused command 80 as well: the answer is returned along with the error.
        ASSERT_TRUE(output.getLast(LIBRVK_PARAM_ANSWER_BUFFER));
        const Bytes answer = output.getLast(LIBRVK_PARAM_ANSWER_BUFFER)->asArray().buffer();
        const Bytes start = hex(c.answerStart);
        // The length is checked first because the comparison below builds a range of that many
        // bytes from the answer.
        ASSERT_GE(answer.size(), start.size());
        EXPECT_EQ(start, Bytes(answer.begin(), answer.begin() + static_cast<long>(start.size())));
    }
    Outputs output;
    // Without the command parameter the call is refused as lacking a required one, in contrast to
    // a buffer that is given but empty.
    EXPECT_EQ(LIBRVK_ERROR_NO_REQUIRED_PARAM, errorOf([&] { on.device->runCommand(Rvk10::Utils::Properties(), output, {}); }));
}

}
