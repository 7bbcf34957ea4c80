// Pictures, pixel buffers and barcodes on the protocol 2.x device: the picture memory, the
// layout on the receipt, runs of equal lines, the register's own barcodes and their
// fall-back to pictures; against a scripted register and the emulator's 2.x mode.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "librvk10_constants.h"
#include "orbek25/orbek25_fiscal_printer.h"
#include "p2x_bench.h"
#include "p2x_emulator.h"
#include "transports/image.h"
#include "utils/array_property.h"
#include "utils/bool_property.h"
#include "utils/exception.h"

using P2x::Bytes;
using P2x::DeviceBench;
using P2x::errorOf;
using P2x::hex;
using P2x::Outputs;
using P2x::Params;

namespace {

// A receipt of 48 characters and 384 dots.
void receipt384(DeviceBench &bench)
{
    // The answer is packed decimal: 48 is the line length in characters and 03 84 the width of 384
    // dots that the alignment cases calculate with.
    bench.on("91 18 00 00", {"55 00 48 03 84"});
}

// The commands but the reads of the line length and the mode changes.
std::vector<Bytes> pictureCommands(DeviceBench &bench)
{
    // Leaves out traffic that only prepares for printing, so the cases can list the picture
    // commands alone.
    return bench.commandsBut([](const Bytes &command) { return command == hex("91 18 00 00") || P2x::isModeCommand(command); });
}

// The add packets' flags byte, in order, for the commands that start with `first`.
std::vector<int> addFlagsOf(DeviceBench &bench, std::uint8_t first)
{
    // An add payload is C1, flags, task id, two password bytes and then the command. The size
    // check is needed because an add without a command has just five bytes, and byte 5 would not
    // exist.
    std::vector<int> flags;
    for (const P2x::Packet &packet : bench.link->packets())
        if (packet.payload.size() > 5 && packet.payload[0] == 0xC1 && packet.payload[5] == first)
            flags.push_back(packet.payload[1]);
    return flags;
}

// An image `width` dots wide: `first` lines with every eighth dot black, then `second` lines
// with every other dot black.
Rvk10::Utils::Graphic::Image *stripes(unsigned long width, unsigned long first, unsigned long second)
{
    // The caller owns the image; the tests put it in a unique_ptr. Every eighth dot packs to 80 80
    // in a line of 16 dots, and every other dot to AA AA.
    auto *image = Rvk10::Utils::Graphic::Image::create(width, first + second);
    const Rvk10::Utils::Graphic::Pixel black(0, 0, 0);
    for (unsigned long y = 0; y < first + second; ++y)
        for (unsigned long x = 0; x < width; x += y < first ? 8 : 2)
            image->setPixel(x, y, black);
    return image;
}

// Adds a byte array to the inputs and returns the same Params, so that calls can be chained.
Params &withArray(Params &params, int id, const Bytes &bytes)
{
    params.list.push_back(new Rvk10::Utils::ArrayProperty(id, Rvk10::Utils::CmdBuf(bytes)));
    return params;
}

Params &withFlag(Params &params, int id, bool value)
{
    params.list.push_back(new Rvk10::Utils::BoolProperty(id, value));
    return params;
}

}

// The first pixel goes to the highest bit, so pixel 0 alone gives 80. 101 pixels need 13 bytes,
// and the last byte holds five of them: 11111000 is F8.
TEST(Orbek25Pictures, ALineOfDotsPacksEightToAByte)
{
    Bytes line(101, 0);
    for (int x = 96; x <= 100; ++x)
        line[x] = 1;
    line[0] = 1;
    const Rvk10::Utils::CmdBuf packed = Rvk10::FiscalPrinter::Orbek::OrbekFiscalPrinter::convertPictureLineToBuff(Rvk10::Utils::CmdBuf(line));
    ASSERT_EQ(13u, packed.size());
    EXPECT_EQ(0x80, packed[0]);
    EXPECT_EQ(0xF8, packed[12]) << "pixels 96-100 in bits 7-3, the rest clear";
}

// The extra inputs of one call, the commands it must send, its error and the number of items left
// waiting for the next document.
struct StoredCase {
    const char *name;
    std::vector<std::pair<int, std::uint32_t>> inputs;
    std::vector<Bytes> commands;
    int error = 0;
    std::size_t pre = 0;
};

// The answer to 90 01 is the width in bytes (0D), the height (00 0A) and a state byte. The offset
// in the last two bytes of 8D is rounded down to a multiple of 8: 140 becomes 136, or 88h. Right
// alignment starts at 280, so adding a margin of 12 goes past 384 and is refused after the size
// was read. A wrong alignment is refused before any command.
TEST(Orbek25Pictures, AStoredPictureIsPlacedOnTheReceipt)
{
    // Picture 1 is 13 bytes (104 dots) wide and 10 lines high.
    const StoredCase cases[] = {
        {"left", {}, {hex("90 01"), hex("8D 01 01 00 00")}},
        {"centre: (384 - 104) / 2 = 140, rounded to 136", {{LIBRVK_PARAM_ALIGNMENT, 1}}, {hex("90 01"), hex("8D 01 01 00 88")}},
        {"right with a margin of 12", {{LIBRVK_PARAM_ALIGNMENT, 2}, {LIBRVK_PARAM_LEFT_MARGIN, 12}}, {hex("90 01")}, LIBRVK_ERROR_INVALID_LEFT_MARGIN},
        {"a margin of 13 is 8", {{LIBRVK_PARAM_LEFT_MARGIN, 13}}, {hex("90 01"), hex("8D 01 01 00 08")}},
        {"alignment 3", {{LIBRVK_PARAM_ALIGNMENT, 3}}, {}, LIBRVK_ERROR_INVALID_ALIGNMENT},
        {"put before the next document", {{LIBRVK_PARAM_DEFER, LIBRVK_DEFER_PRE}}, {}, 0, 1},
        {"an unknown deferral drops it", {{LIBRVK_PARAM_DEFER, LIBRVK_DEFER_OVERLAY}}, {}},
    };
    for (const StoredCase &c : cases) {
        SCOPED_TRACE(c.name);
        // A new bench for each case, so that commands and deferred items are counted from nothing.
        DeviceBench bench;
        receipt384(bench);
        bench.on("90 01", {"55 00 0D 00 0A 00"});
        Params params;
        params.integer(LIBRVK_PARAM_PICTURE_NUMBER, 1);
        for (const auto &input : c.inputs)
            params.integer(input.first, input.second);
        Outputs output;
        EXPECT_EQ(c.error, errorOf([&] { bench.device->printPictureByNumber(params.list, output, {}); }));
        EXPECT_EQ(c.commands, pictureCommands(bench));
        EXPECT_EQ(c.pre, bench.device->preItemCount());
    }
}

// After 8E 01 come the repeat count and the offset, high byte first, and then one packed line: ten
// equal lines are sent once with 00 0A at offset 00 08. Splitting into runs must keep the order of
// the lines.
TEST(Orbek25Pictures, RunsOfEqualLinesGoOnceWithTheirCountAndOnlyTheLastWaits)
{
    DeviceBench bench;
    std::unique_ptr<Rvk10::Utils::Graphic::Image> image(stripes(16, 10, 5));
    bench.device->doPrintPicture(image.get(), 8);
    const std::vector<Bytes> expected{hex("8E 01 00 0A 00 08 80 80"), hex("8E 01 00 05 00 08 AA AA")};
    EXPECT_EQ(expected, bench.commands());
    // Bit 0 of the flags asks for a result. Waiting only on the last run avoids an exchange for
    // each run.
    const std::vector<int> flags = addFlagsOf(bench, 0x8E);
    ASSERT_EQ(2u, flags.size());
    EXPECT_FALSE(flags[0] & 0x01) << "the first run asks for no result";
    EXPECT_TRUE(flags[1] & 0x01) << "the last run waits for the register's result";
}

TEST(Orbek25Pictures, TheModelWithALineBufferLoadsLinesAndPrintsThemByAlignment)
{
    DeviceBench bench;
    // 4Ch is model 76, for which the lines go into the register's buffer first. The model has to
    // be read before printing, as it is known only after updateModelMeta.
    bench.on("A5", {"00 00 00 4C"});
    bench.device->updateModelMeta();
    ASSERT_EQ(76, bench.device->model());
    std::unique_ptr<Rvk10::Utils::Graphic::Image> image(stripes(16, 2, 1));
    bench.device->doPrintPictureBuffered(image.get(), LIBRVK_ALIGNMENT_CENTER);
    // Each 7E carries the line's index and its dots, so equal lines are sent again here and not
    // merged into runs. One 7F at the end prints what was loaded.
    const std::vector<Bytes> expected{hex("A5"), hex("7E 00 80 80"), hex("7E 01 80 80"), hex("7E 02 AA AA"), hex("7F 00 02 02 01")};
    EXPECT_EQ(expected, bench.commands());
}

// The scripted answers about the picture memory and the commands expected before the first line of
// the picture.
struct UploadCase {
    const char *name;
    const char *status;    // 8Ch
    const char *extended;  // 7Dh 02h; null: the register lacks it
    std::vector<Bytes> head;
    int error = 0;
};

// The free size is 01 E0 (480) or 01 EA (490) against the 490 bytes needed, so an exact fit is
// accepted. When the extended status exists it wins: the second case has just 16 bytes free in the
// older one and still goes through. A last byte of 01 in the 8C answer means a picture was left
// open, and it is closed with 9E before the memory is asked about again.
TEST(Orbek25Pictures, AnUploadNeedsRoomAndClosesAPictureLeftOpen)
{
    // 385 dots are 49 bytes a line: 10 lines need 490 bytes.
    const UploadCase cases[] = {
        {"480 free", "55 00 01 E0 00 00", "55 00 00 00 01 E0 00", {hex("8C"), hex("8C"), hex("7D 02")}, LIBRVK_ERROR_NO_MEMORY},
        {"490 free in the extended status", "55 00 00 10 00 00", "55 00 00 00 01 EA 00", {hex("8C"), hex("8C"), hex("7D 02")}},
        {"the older status only", "55 00 01 EA 00 00", nullptr, {hex("8C"), hex("8C"), hex("7D 02")}},
        {"an open picture is closed first", "55 00 01 EA 00 01", "55 6C", {hex("8C"), hex("9E"), hex("8C"), hex("7D 02")}},
    };
    for (const UploadCase &c : cases) {
        SCOPED_TRACE(c.name);
        DeviceBench bench;
        bench.on("8C", {c.status});
        bench.on("7D 02", {c.extended ? c.extended : "55 6C"});
        bench.on("9E", {"55 00 03"});
        std::unique_ptr<Rvk10::Utils::Graphic::Image> image(stripes(385, 10, 0));
        int number = 0;
        EXPECT_EQ(c.error, errorOf([&] { number = bench.device->doUploadPicture(image.get()); }));
        std::vector<Bytes> commands = pictureCommands(bench);
        // Stops the test before the range below could run past the end of a shorter list.
        ASSERT_GE(commands.size(), c.head.size());
        EXPECT_EQ(c.head, std::vector<Bytes>(commands.begin(), commands.begin() + static_cast<long>(c.head.size())));
        if (c.error)
            continue;
        // The number of the new picture comes from the answer to the closing 9E.
        EXPECT_EQ(3, number);
        ASSERT_EQ(c.head.size() + 11, commands.size()) << "ten lines, then the close";
        // The command byte 8B and the 49 bytes of one line. Equal lines are not merged when a
        // picture is stored.
        EXPECT_EQ(50u, commands[c.head.size()].size());
        EXPECT_EQ(0x8B, commands[c.head.size()][0]);
        EXPECT_EQ(hex("9E"), commands.back());
    }
}

// The answer C3 81 is 11000011 10000001. In the pixel buffer each set bit becomes FF and each
// clear one 00, and two bytes of width are reported as 16 pixels.
TEST(Orbek25Pictures, AStoredPictureIsReadBackAsPixelsOrAFile)
{
    DeviceBench bench;
    bench.on("90 02", {"55 00 02 00 01 00"});
    bench.on("86", {"55 00 C3 81"});
    Params params;
    params.integer(LIBRVK_PARAM_PICTURE_NUMBER, 2);
    Outputs output;
    bench.device->downloadPixelBuffer(params.list, output, {});
    ASSERT_EQ(3u, output.size());
    EXPECT_EQ(hex("FF FF 00 00 00 00 FF FF FF 00 00 00 00 00 00 FF"), output.list()[0]->asArray().buffer());
    EXPECT_EQ(16u, output.list()[1]->asInteger());
    EXPECT_EQ(1u, output.list()[2]->asInteger());

    const std::filesystem::path file = std::filesystem::path(testing::TempDir()) / "p2x-picture-2.bmp";
    Params download;
    download.text(LIBRVK_PARAM_FILENAME, file.wstring()).integer(LIBRVK_PARAM_PICTURE_NUMBER, 2);
    bench.device->downloadPicture(download.list, output, {});
    std::unique_ptr<Rvk10::Utils::Graphic::Image> image(Rvk10::Utils::Graphic::Image::create(file.wstring()));
    ASSERT_EQ(16u, image->width());
    ASSERT_EQ(1u, image->height());
    // Dots 0 and 15 are set and dot 2 is clear, so this would catch a picture saved with its
    // colours inverted.
    EXPECT_FALSE(image->pixel(0, 0).isWhite());
    EXPECT_TRUE(image->pixel(2, 0).isWhite());
    EXPECT_FALSE(image->pixel(15, 0).isWhite());
    std::filesystem::remove(file);
}

// Picture numbers run from 1 to 255. The values just outside are refused without asking the
// register.
TEST(Orbek25Pictures, PictureNumbersAndOpenPicturesAreRefusedForReading)
{
    for (std::uint32_t number : {0u, 256u}) {
        DeviceBench bench;
        Params params;
        params.integer(LIBRVK_PARAM_PICTURE_NUMBER, number);
        Outputs output;
        EXPECT_EQ(LIBRVK_ERROR_INVALID_PICTURE_NUMBER, errorOf([&] { bench.device->downloadPixelBuffer(params.list, output, {}); }));
        EXPECT_TRUE(bench.commands().empty());
    }
    DeviceBench bench;
    // The last byte, 01, marks a picture that is still open. It is refused after this one answer,
    // and no line of it is read.
    bench.on("90 05", {"55 00 02 00 01 01"});
    Params params;
    params.integer(LIBRVK_PARAM_PICTURE_NUMBER, 5);
    Outputs output;
    EXPECT_EQ(LIBRVK_ERROR_PICTURE_NOT_CLOSED, errorOf([&] { bench.device->downloadPixelBuffer(params.list, output, {}); }));
    EXPECT_EQ(std::vector<Bytes>{hex("90 05")}, pictureCommands(bench));
}

// One pixel buffer with its width and placement; the height is not given and follows from the size
// of the buffer.
struct PixelCase {
    const char *name;
    std::uint32_t width;
    Bytes pixels;
    std::vector<std::pair<int, std::uint32_t>> inputs;
    std::vector<Bytes> commands;
    int error = 0;
};

// Offsets on 384 dots for a width of 16: centred (384 - 16) / 2 = 184, or B8h, and right 368, or
// 0170h. A margin of 370 is refused because 370 + 16 = 386, although rounding it down to 368 would
// have made it fit. Repeating multiplies the line count, 2 * 3 = 6, and scaling to 50 percent
// halves both sides, leaving one line of one byte.
TEST(Orbek25Pictures, PixelBuffersArePlacedOnTheReceipt)
{
    const Bytes two(16 * 2, 1);
    const PixelCase cases[] = {
        {"10 bytes of width 4: two lines, the rest ignored", 4, Bytes(10, 1), {}, {hex("8E 01 00 02 00 00 F0")}},
        {"centred", 16, two, {{LIBRVK_PARAM_ALIGNMENT, 1}}, {hex("8E 01 00 02 00 B8 FF FF")}},
        {"right", 16, two, {{LIBRVK_PARAM_ALIGNMENT, 2}}, {hex("8E 01 00 02 01 70 FF FF")}},
        {"a margin of 13 is 8", 16, two, {{LIBRVK_PARAM_LEFT_MARGIN, 13}}, {hex("8E 01 00 02 00 08 FF FF")}},
        {"repeated three times", 16, two, {{LIBRVK_PARAM_REPEAT_NUMBER, 3}}, {hex("8E 01 00 06 00 00 FF FF")}},
        {"halved", 16, two, {{LIBRVK_PARAM_SCALE_PERCENT, 50}}, {hex("8E 01 00 01 00 00 FF")}},
        {"wider than the receipt", 392, Bytes(392, 1), {}, {}, LIBRVK_ERROR_PICTURE_TOO_BIG},
        {"past the receipt with its margin", 16, two, {{LIBRVK_PARAM_LEFT_MARGIN, 370}}, {}, LIBRVK_ERROR_INVALID_LEFT_MARGIN},
        {"alignment 3", 16, two, {{LIBRVK_PARAM_ALIGNMENT, 3}}, {}, LIBRVK_ERROR_INVALID_ALIGNMENT},
        {"after the next document", 16, two, {{LIBRVK_PARAM_DEFER, LIBRVK_DEFER_POST}}, {}},
    };
    for (const PixelCase &c : cases) {
        SCOPED_TRACE(c.name);
        DeviceBench bench;
        receipt384(bench);
        Params params;
        params.integer(LIBRVK_PARAM_WIDTH, c.width);
        withArray(params, LIBRVK_PARAM_PIXEL_BUFFER, c.pixels);
        for (const auto &input : c.inputs)
            params.integer(input.first, input.second);
        Outputs output;
        EXPECT_EQ(c.error, errorOf([&] { bench.device->printPixelBuffer(params.list, output, {}); }));
        EXPECT_EQ(c.commands, pictureCommands(bench));
    }
}

// Eight pixels 1 0 1 0 1 0 1 0 make the single stored line AA. It is the fourth command, after two
// 8C reads and 7D 02.
TEST(Orbek25Pictures, PixelBuffersAreStoredButNotAsTheCliche)
{
    DeviceBench bench;
    bench.on("8C", {"55 00 10 00 00 00"});
    bench.on("7D 02", {"55 00 00 00 10 00 01"});
    bench.on("9E", {"55 00 02"});
    Params params;
    params.integer(LIBRVK_PARAM_WIDTH, 8);
    withArray(params, LIBRVK_PARAM_PIXEL_BUFFER, hex("01 00 01 00 01 00 01 00"));
    Outputs output;
    bench.device->uploadPixelBufferMemory(params.list, output, {});
    ASSERT_EQ(1u, output.size());
    EXPECT_EQ(2u, output.list()[0]->asInteger());
    EXPECT_EQ(hex("8B AA"), pictureCommands(bench).at(3));

    // Both refusals, the unsupported cliche and the missing pixel buffer, must come before
    // anything is sent.
    DeviceBench cliche;
    Params none;
    EXPECT_EQ(LIBRVK_ERROR_NOT_SUPPORTED, errorOf([&] { cliche.device->uploadPixelBufferCliche(none.list, output, {}); }));
    Params missing;
    missing.integer(LIBRVK_PARAM_WIDTH, 8);
    EXPECT_EQ(LIBRVK_ERROR_NO_REQUIRED_PARAM, errorOf([&] { cliche.device->uploadPixelBuffer(missing.list, output, {}); }));
    EXPECT_TRUE(cliche.commands().empty());
}

// 250 characters are split into 100, 100 and 50. The first command is 15 bytes of header and 100
// of data, the following ones C2, a flag byte and 100 of data. 80 in the flag byte says that more
// blocks follow, and the last block has 00 there.
TEST(Orbek25Barcodes, ALongQrCodeGoesInBlocksOfAHundredBytes)
{
    DeviceBench bench;
    Params params;
    params.text(LIBRVK_PARAM_BARCODE, std::wstring(250, L'Q')).integer(LIBRVK_PARAM_BARCODE_TYPE, LIBRVK_BT_QR);
    params.integer(LIBRVK_PARAM_ALIGNMENT, 1).integer(LIBRVK_PARAM_BARCODE_VERSION, 20).integer(LIBRVK_PARAM_BARCODE_CORRECTION, 12);
    params.integer(LIBRVK_PARAM_SCALE, 0);
    Outputs output;
    bench.device->printBarcode(params.list, output, {});
    const std::vector<Bytes> commands = bench.commands();
    ASSERT_EQ(3u, commands.size());
    ASSERT_EQ(115u, commands[0].size());
    EXPECT_EQ(hex("C1 80 02 01 0C 00 01 01 04 00 00 00 00 00 00 51"), Bytes(commands[0].begin(), commands[0].begin() + 16))
        << "version clamped to 12, correction to 4, scale 0 printed at 1";
    EXPECT_EQ(0x51, commands[0][114]);
    ASSERT_EQ(102u, commands[1].size());
    EXPECT_EQ(hex("C2 80 51"), Bytes(commands[1].begin(), commands[1].begin() + 3));
    ASSERT_EQ(102u, commands[2].size());
    EXPECT_EQ(hex("C2 00 51"), Bytes(commands[2].begin(), commands[2].begin() + 3));
    // Byte 51 is the last of the 50 characters, after the two leading bytes.
    EXPECT_EQ(0x51, commands[2][51]);
    EXPECT_EQ(0x00, commands[2][52]) << "the last block is zero-padded";
}

// Values above the range are lowered, not refused: correction 12 travels as 08 and columns 20 as
// 0D, or 13. The text begins after the 15-byte header as 50 44 46, and zeros fill the rest.
TEST(Orbek25Barcodes, APdf417CodeCarriesItsColumnsAndCorrection)
{
    DeviceBench bench;
    Params params;
    params.text(LIBRVK_PARAM_BARCODE, L"PDF").integer(LIBRVK_PARAM_BARCODE_TYPE, LIBRVK_BT_PDF417);
    params.integer(LIBRVK_PARAM_BARCODE_CORRECTION, 12).integer(LIBRVK_PARAM_BARCODE_COLUMNS, 20).integer(LIBRVK_PARAM_SCALE, 3);
    withFlag(params, LIBRVK_PARAM_BARCODE_INVERT, true);
    Outputs output;
    bench.device->printBarcode(params.list, output, {});
    const std::vector<Bytes> commands = bench.commands();
    ASSERT_EQ(1u, commands.size());
    EXPECT_EQ(hex("C1 01 01 03 00 00 92 00 08 00 0D 00 00 00 00 50 44 46 00"), Bytes(commands[0].begin(), commands[0].begin() + 19));
}

// A text deferred as an overlay sends nothing by itself. It waits in the device until the next
// barcode, which then sets the flag 10 and is followed by the text as an ordinary 4C command.
TEST(Orbek25Barcodes, OverlayTextsFollowTheRegistersBarcodeAndAreConsumed)
{
    DeviceBench bench;
    receipt384(bench);
    Params text;
    text.integer(LIBRVK_PARAM_DEFER, LIBRVK_DEFER_OVERLAY).text(LIBRVK_PARAM_TEXT, L"OVER");
    Outputs output;
    bench.device->printText(text.list, output, {});
    Params params;
    params.text(LIBRVK_PARAM_BARCODE, L"QR").integer(LIBRVK_PARAM_BARCODE_TYPE, LIBRVK_BT_QR);
    bench.device->printBarcode(params.list, output, {});
    const std::vector<Bytes> commands = pictureCommands(bench);
    ASSERT_EQ(2u, commands.size());
    EXPECT_EQ(0x10, commands[0][1]) << "the overlay flag";
    EXPECT_EQ(hex("4C 4F 56 45 52"), commands[1]);
    EXPECT_EQ(0u, bench.device->overlayTextCount());

    // The same text is queued again for a barcode that fails. It has to be dropped there, or it
    // would turn up on some later barcode it was not meant for.
    bench.device->printText(text.list, output, {});
    Params refused;
    refused.text(LIBRVK_PARAM_BARCODE, L"QR").integer(LIBRVK_PARAM_BARCODE_TYPE, LIBRVK_BT_QR).integer(LIBRVK_PARAM_ALIGNMENT, 3);
    EXPECT_EQ(LIBRVK_ERROR_INVALID_ALIGNMENT, errorOf([&] { bench.device->printBarcode(refused.list, output, {}); }));
    EXPECT_EQ(0u, bench.device->overlayTextCount()) << "consumed by the failed barcode too";
}

// A barcode that has to end up as a picture, and what the register says if it is asked to print
// the code itself.
struct RenderedCase {
    const char *name;
    int type;
    const wchar_t *text;
    std::vector<std::pair<int, std::uint32_t>> inputs;
    const char *refusal;  // the register's answer to C1h; null: not asked
    int offset;           // of the printed picture
};

// The register's own barcode is tried only for a kind and placement it can do. Code 128 and a QR
// code with a left margin go straight to a picture, while a plain QR code is sent as C1 first and
// drawn only after the answer 6C or F2. Such an answer must not reach the caller as an error.
TEST(Orbek25Barcodes, OtherBarcodesAndRefusedOnesArePrintedAsPictures)
{
    const RenderedCase cases[] = {
        {"Code 128: refused before anything is sent", LIBRVK_BT_CODE_128, L"VELMORA", {}, nullptr, 0},
        {"a QR code with a margin of 8", LIBRVK_BT_QR, L"QR", {{LIBRVK_PARAM_LEFT_MARGIN, 8}}, nullptr, 8},
        {"a QR code the register does not know", LIBRVK_BT_QR, L"QR", {}, "55 6C", 0},
        {"a QR code of a wrong format", LIBRVK_BT_QR, L"QR", {}, "55 F2", 0},
    };
    for (const RenderedCase &c : cases) {
        SCOPED_TRACE(c.name);
        DeviceBench bench;
        receipt384(bench);
        // Answers come from a function here, since the drawn picture sends many different 8E
        // commands that can't be listed one by one; the line length has to be answered again in
        // it.
        bench.link->answerCommands([&](const Bytes &command) {
            if (command[0] == 0xC1)
                return hex(c.refusal ? c.refusal : "55 00");
            return command == hex("91 18 00 00") ? hex("55 00 48 03 84") : command == hex("45") ? hex("55 00 00") : hex("55 00");
        });
        Params params;
        params.text(LIBRVK_PARAM_BARCODE, c.text).integer(LIBRVK_PARAM_BARCODE_TYPE, static_cast<std::uint32_t>(c.type));
        for (const auto &input : c.inputs)
            params.integer(input.first, input.second);
        Outputs output;
        bench.device->printBarcode(params.list, output, {});
        const std::vector<Bytes> commands = pictureCommands(bench);
        ASSERT_FALSE(commands.empty());
        std::size_t next = 0;
        if (c.refusal) {
            EXPECT_EQ(0xC1, commands[next++][0]);
        }
        // Makes sure that at least one picture command follows; with none, the loop below would
        // check nothing and pass.
        ASSERT_LT(next, commands.size());
        for (std::size_t i = next; i < commands.size(); ++i) {
            ASSERT_EQ(0x8E, commands[i][0]) << "printed line by line";
            // Bytes 4 and 5 of the 8E command are the offset, high byte first, so a margin of 8
            // must show up in every run of lines.
            EXPECT_EQ(c.offset, commands[i][4] << 8 | commands[i][5]);
        }
    }
}

// Takes a picture through the emulator's memory and back, so packing on upload and unpacking on
// download are checked against each other.
TEST(Orbek25PicturesOnEmulator, APictureIsStoredPrintedAndReadBack)
{
    P2x::OnEmulator<> on;
    Outputs output;
    // Empties the memory first, which is why the new picture can be expected to get number 1.
    on.device->clearPictures({}, output, {});
    Params params;
    params.integer(LIBRVK_PARAM_WIDTH, 16);
    Bytes pixels(16 * 3, 0);
    // The first line has its even dots set, the third its odd ones, and the middle line stays
    // blank. A swapped line order or a shift by one dot would therefore show.
    for (int x = 0; x < 16; x += 2)
        pixels[x] = pixels[32 + x + 1] = 1;
    withArray(params, LIBRVK_PARAM_PIXEL_BUFFER, pixels);
    on.device->uploadPixelBuffer(params.list, output, {});
    ASSERT_EQ(1u, output.size());
    const std::uint32_t number = output.list()[0]->asInteger();
    EXPECT_EQ(1u, number);
    // The outputs are read by position, so the earlier ones have to go before the next query.
    output.reset();
    Params read;
    read.integer(LIBRVK_PARAM_PICTURE_NUMBER, number);
    on.device->downloadPixelBuffer(read.list, output, {});
    ASSERT_EQ(3u, output.size());
    Bytes expected(pixels.size(), 0);
    // Set pixels go in as 1 and come back as FF, so the comparison needs a converted copy.
    for (std::size_t i = 0; i < pixels.size(); ++i)
        expected[i] = pixels[i] ? 0xFF : 0x00;
    EXPECT_EQ(expected, output.list()[0]->asArray().buffer());
    EXPECT_EQ(16u, output.list()[1]->asInteger());
    EXPECT_EQ(3u, output.list()[2]->asInteger());
    output.reset();
    on.device->resetMode();
    Params print;
    print.integer(LIBRVK_PARAM_PICTURE_NUMBER, number).integer(LIBRVK_PARAM_ALIGNMENT, 1);
    on.device->printPictureByNumber(print.list, output, {});
    // Printing must leave the picture in the memory.
    EXPECT_EQ(1, on.device->getPicturesCount());
}
