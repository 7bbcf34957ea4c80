// Free text on the protocol 2.x device: the line commands and their bytes, wrapping to the
// receipt width, the items put aside for the next document, the cliche and the end of a
// non-fiscal document; against a scripted register and the emulator's 2.x mode.
#include <gtest/gtest.h>

#include "librvk10_constants.h"
#include "orbek25/orbek25_fiscal_printer.h"
#include "p2x_bench.h"
#include "p2x_emulator.h"
#include "utils/exception.h"

using P2x::Bytes;
using P2x::DeviceBench;
using P2x::errorOf;
using P2x::hex;
using P2x::Outputs;
using P2x::Params;

namespace {

// A register of 32 characters a line.
void narrowReceipt(DeviceBench &bench)
{
    // The line length comes as packed decimal: 32h stands for 32 characters, not 50, which is why
    // a double-width line further down holds 16.
    bench.on("91 18 00 00", {"55 00 32 05 76"});
}

// The commands but the reads of the line length and the mode.
std::vector<Bytes> printed(DeviceBench &bench)
{
    // Leaves the reads out so that the expected lists name just what is printed; a test that cares
    // about the reads compares bench.commands() instead.
    return bench.commandsBut([](const Bytes &command) { return command == hex("91 18 00 00") || command == hex("45"); });
}

// One printText call and its result. A null text leaves the text parameter unset, an empty command
// list means that nothing may be printed, and error 0 means that no exception is expected.
struct TextCase {
    const char *name;
    std::vector<std::pair<int, std::uint32_t>> integers;
    const wchar_t *text;
    std::vector<Bytes> commands;
    int error = 0;
};

TEST(Orbek25Text, LinesGoOutPlainOrFormatted)
{
    // A line without formatting goes out as 4Ch and the text. Formatting switches it to 87h with
    // eleven parameter bytes before the text: font 2 shows in the fourth byte of the command,
    // brightness 15 as 0Fh in the seventh, and double height turns the fifth from 03h to 01h.
    // Brightness 16 and line spacing 10 count as 0, so brightness 16 falls back to the plain 4Ch.
    // Double width stays with 4Ch and puts 09h before each character.
    const TextCase cases[] = {
        {"no text: one blank", {}, nullptr, {hex("4C 20")}},
        {"plain", {{LIBRVK_PARAM_FONT, 0}}, L"AB", {hex("4C 41 42")}},
        {"double height", {{LIBRVK_PARAM_FONT_DOUBLE_HEIGHT, 1}}, L"A", {hex("87 00 01 00 01 00 00 01 01 00 00 00 41")}},
        {"brightness 15", {{LIBRVK_PARAM_BRIGHTNESS, 15}}, L"A", {hex("87 00 01 00 03 00 0F 01 01 00 00 00 41")}},
        {"brightness 16 is 0", {{LIBRVK_PARAM_BRIGHTNESS, 16}}, L"A", {hex("4C 41")}},
        {"line spacing 10 is 0, font 2", {{LIBRVK_PARAM_LINESPACING, 10}, {LIBRVK_PARAM_FONT, 2}}, L"A",
         {hex("87 00 01 02 03 00 00 01 01 00 00 00 41")}},
        {"double width", {{LIBRVK_PARAM_FONT_DOUBLE_WIDTH, 1}}, L"AB", {hex("4C 09 41 09 42")}},
        {"alignment 3", {{LIBRVK_PARAM_ALIGNMENT, 3}}, L"A", {}, LIBRVK_ERROR_INVALID_ALIGNMENT},
        {"wrap 3", {{LIBRVK_PARAM_TEXT_WRAP, 3}}, L"A", {}, LIBRVK_ERROR_INVALID_ALIGNMENT},
        {"put before the next document", {{LIBRVK_PARAM_DEFER, LIBRVK_DEFER_PRE}}, L"A", {}},
        {"an unknown deferral prints nothing", {{LIBRVK_PARAM_DEFER, 7}}, L"A", {}},
    };
    for (const TextCase &c : cases) {
        SCOPED_TRACE(c.name);
        // A new device for each case, because an item put aside by one case must not be waiting in
        // the next.
        DeviceBench bench;
        narrowReceipt(bench);
        Params params;
        for (const auto &input : c.integers)
            params.integer(input.first, input.second);
        if (c.text)
            params.text(LIBRVK_PARAM_TEXT, c.text);
        Outputs output;
        EXPECT_EQ(c.error, errorOf([&] { bench.device->printText(params.list, output, {}); }));
        // Checked after a failure too: a wrong alignment or wrap has to be refused before anything
        // is printed.
        EXPECT_EQ(c.commands, printed(bench));
    }
}

TEST(Orbek25Text, DoubleWidthLinesAreHalfTheReceiptAndNarrowerOnANarrowLine)
{
    // The 20 letters need two lines either way: 16 and 4 on the normal line, 14 and 6 on the
    // narrow one.
    for (bool narrow : {false, true}) {
        SCOPED_TRACE(narrow ? "narrow" : "normal");
        DeviceBench bench;
        narrowReceipt(bench);
        bench.on("45", {narrow ? "55 32 00" : "55 01 00"});
        // The two passes differ just in the scripted answer to 45h, so the device has to read it
        // before it wraps the text.
        bench.device->doModeQuery(-1);
        Params params;
        params.integer(LIBRVK_PARAM_FONT_DOUBLE_WIDTH, 1).integer(LIBRVK_PARAM_TEXT_WRAP, LIBRVK_TW_CHARS).text(LIBRVK_PARAM_TEXT, L"ABCDEFGHIJKLMNOPQRST");
        Outputs output;
        bench.device->printText(params.list, output, {});
        const std::vector<Bytes> commands = printed(bench);
        ASSERT_EQ(2u, commands.size());
        // One byte of command code and two for each character, 09h and the letter: 33 bytes on the
        // normal line, 29 on the narrow one.
        EXPECT_EQ(1u + 2 * (narrow ? 14 : 16), commands[0].size());
    }
}

TEST(Orbek25Text, ItemsPutAsideArePrintedAroundTheNextDocument)
{
    DeviceBench bench;
    narrowReceipt(bench);
    bench.on("6C", {"55 6C"});
    // The letter is derived from the deferral's value, so the bytes tell which list a line came
    // from: 42h is the item before the document, 43h the two after it.
    for (int defer : {LIBRVK_DEFER_PRE, LIBRVK_DEFER_POST, LIBRVK_DEFER_POST, LIBRVK_DEFER_OVERLAY}) {
        Params params;
        params.integer(LIBRVK_PARAM_DEFER, static_cast<std::uint32_t>(defer)).text(LIBRVK_PARAM_TEXT, std::wstring(1, L'A' + defer));
        Outputs output;
        bench.device->printText(params.list, output, {});
    }
    EXPECT_EQ(1u, bench.device->preItemCount());
    EXPECT_EQ(2u, bench.device->postItemCount());
    EXPECT_EQ(1u, bench.device->overlayTextCount());
    // Putting an item aside sends nothing, not even the read of the line length; that waits until
    // the item is printed.
    EXPECT_TRUE(bench.commands().empty());
    bench.device->doPrintPreText();
    EXPECT_EQ(1u, bench.device->preItemCount()) << "kept until the document's end";
    bench.device->doPrintPostText();
    // doPrintPostText prints its two items and then asks for the cliche with 6Ch. The overlay text
    // appears in neither call's output.
    const std::vector<Bytes> expected{hex("4C 42"), hex("4C 43"), hex("4C 43"), hex("6C")};
    EXPECT_EQ(expected, printed(bench)) << "the cliche's refusal is swallowed";
    EXPECT_EQ(0u, bench.device->preItemCount());
    EXPECT_EQ(0u, bench.device->postItemCount());

    DeviceBench failing;
    // With the line length refused, printText below still succeeds, because a deferred item has
    // not needed the length yet. The refusal surfaces in doPrintPreText.
    failing.on("91 18 00 00", {"55 6C"});
    Params params;
    params.integer(LIBRVK_PARAM_DEFER, LIBRVK_DEFER_PRE);
    Outputs output;
    failing.device->printText(params.list, output, {});
    try {
        failing.device->doPrintPreText();
        ADD_FAILURE() << "no error";
    } catch (const Rvk10::Utils::Exception &e) {
        EXPECT_EQ(LIBRVK_ERROR_NOT_SUPPORTED, e.code());
        // Position 0 means that the description begins with this text; what follows the bracket is
        // not compared.
        EXPECT_EQ(0u, e.description().find(L"Ошибка при печати дополнительного клише ("));
    }
}

TEST(Orbek25Text, TheEndOfANonFiscalDocument)
{
    DeviceBench bench;
    Outputs output;
    bench.device->endNonFiscalDocument(Rvk10::Utils::Properties(), output, {});
    // The complete traffic, with a mode read before the closing commands and another after them.
    // No footer parameter is given here and the call goes through, while an explicit 0 below is
    // refused before a single byte is sent.
    const std::vector<Bytes> expected{hex("45"), hex("48"), hex("56 02 00 00 00 30"), hex("73"), hex("45")};
    EXPECT_EQ(expected, bench.commands());
    DeviceBench noFooter;
    Params params;
    params.integer(LIBRVK_PARAM_PRINT_FOOTER, 0);
    EXPECT_EQ(LIBRVK_ERROR_NOT_SUPPORTED, errorOf([&] { noFooter.device->endNonFiscalDocument(params.list, output, {}); }));
    EXPECT_TRUE(noFooter.commands().empty());
}

TEST(Orbek25TextOnEmulator, TheClicheIsPrinted)
{
    P2x::OnEmulator<> on;
    const std::string before = on.control("state-2x");
    Outputs output;
    on.device->printCliche(Rvk10::Utils::Properties(), output, {});
    const std::string after = on.control("state-2x");
    EXPECT_NE(before, after) << "printed counts the cliche: " << after;
}

TEST(Orbek25TextOnEmulator, LinesArePrinted)
{
    P2x::OnEmulator<> on;
    Params params;
    // With no font, wrap or deferral given, the line is printed at once with the defaults.
    params.text(LIBRVK_PARAM_TEXT, L"VELMORA");
    Outputs output;
    on.device->printText(params.list, output, {});
    Outputs ended;
    on.device->endNonFiscalDocument(Rvk10::Utils::Properties(), ended, {});
    const std::string printed = on.control("print-2x");
    EXPECT_NE(std::string::npos, printed.find("VELMORA")) << printed;
}

}
