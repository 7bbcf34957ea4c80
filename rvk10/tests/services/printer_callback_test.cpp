// The raster a device pushes on its printer channel, collected into pictures and files.
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <string>
#include <vector>

#include "services/fake_orbek50_device.h"
#include "services/file_printer.h"
#include "services/printer_callback.h"
#include "utils/os_utils.h"

using namespace ServicesTest;
using Rvk10::FiscalPrinter::Orbek::FilePrinter;
using Rvk10::FiscalPrinter::Orbek::PrinterCallback;
using Frame = std::vector<std::uint8_t>;

namespace {

// Feeds raw frames to a printer callback and checks what it prints. A frame that starts with 0x00
// carries a length byte and one raster line, and one that starts with 0x01 ends the picture; the
// collected lines then reach the virtual print() as width, height and raster, last line first. One
// test records these calls in memory, the other lets FilePrinter write a bitmap and reads it back
// byte by byte. Both call start() before the first frame.
struct Picture {
    int width;
    int height;
    CmdBuf raster;
    bool operator==(const Picture &) const = default;
};

class RecordingPrinter : public PrinterCallback {
public:
    RecordingPrinter() : PrinterCallback(nullptr, "TESTPRN") {}
    // Stops while this class is still whole: once its destructor has finished, pictures is gone
    // and print() no longer leads here. The test has already called stop() by then, so a second
    // call must do no harm.
    ~RecordingPrinter() override { stop(); }
    int print(int width, int height, const CmdBuf &raster) override
    {
        // Copies the raster, since the reference need not outlive the call.
        pictures.push_back({width, height, raster});
        return 0;
    }
    std::vector<Picture> pictures;
};

// Takes the bytes by value to put the header in front of them. The size is read before the
// insertion, so {1, 2} becomes {0, 2, 1, 2}. The length is one byte, which limits a line to 255
// bytes.
Frame line(std::vector<std::uint8_t> bytes)
{
    bytes.insert(bytes.begin(), {0x00, static_cast<std::uint8_t>(bytes.size())});
    return bytes;
}

const Frame END = {0x01, 0x00};

std::filesystem::path bitmapPath()
{
    return std::filesystem::path((Rvk10::Utils::OSUtils::homeDirectory() / FilePrinter::FILE_NAME).str());
}

// A file that cannot be opened reads as empty rather than raising an error.
std::vector<unsigned char> fileBytes(const std::filesystem::path &path)
{
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// Reads a little-endian number of up to four bytes, starting from the highest one: CE 00 00 00
// gives 206. Reading past the end throws, because at() checks the range.
std::uint32_t at(const std::vector<unsigned char> &bytes, std::size_t offset, int count)
{
    std::uint32_t value = 0;
    for (int i = count - 1; i >= 0; --i)
        value = (value << 8) | bytes.at(offset + static_cast<std::size_t>(i));
    return value;
}

}

TEST(PrinterCallback, FramesMakePictures)
{
    struct Case {
        const char *name;
        std::vector<Frame> frames;
        bool reinitAfterFirst;
        std::vector<Picture> pictures;
    };
    // Widths are in pixels, eight to a byte. In the last case lines of 3 and 1 bytes average 2,
    // hence width 16, while the raster keeps all four bytes.
    const std::vector<Case> cases = {
        {"lines in reverse order, width from the line length",
         {line({1, 2}), line({3, 4}), line({5, 6}), END}, false, {{16, 3, hex({5, 6, 3, 4, 1, 2})}}},
        {"a line whose length byte lies is dropped",
         {line({1, 2}), {0x00, 0x05, 9, 9}, line({3, 4}), END}, false, {{16, 2, hex({3, 4, 1, 2})}}},
        {"an end with no lines prints nothing", {END, {0x01}, line({7}), END}, false, {{8, 1, hex({7})}}},
        {"short and unknown frames are ignored", {{0x00}, {}, {0x02, 0x01, 0x05}, line({8}), END}, false,
         {{8, 1, hex({8})}}},
        {"two pictures in a row", {line({1}), END, line({2}), line({3}), END}, false,
         {{8, 1, hex({1})}, {8, 2, hex({3, 2})}}},
        {"a relinked transport drops the half-collected picture", {line({1}), line({2}), END}, true,
         {{8, 1, hex({2})}}},
        {"lines of unequal length: the width from their average", {line({1, 2, 3}), line({4}), END}, false,
         {{16, 2, hex({4, 1, 2, 3})}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        RecordingPrinter printer;
        printer.start();
        for (std::size_t i = 0; i < c.frames.size(); ++i) {
            printer.onDataReceived(c.frames[i]);
            // The reset falls between the first and second frames, so the first line is lost and
            // the picture has height 1.
            if (i == 0 && c.reinitAfterFirst)
                printer.onTransportReinit();
        }
        printer.stop();
        EXPECT_EQ(printer.pictures, c.pictures);
    }
}

TEST(PrinterCallback, FilePrinterWritesOneBitmapPerPicture)
{
    // Clears whatever an earlier run left, be it a file or a directory.
    std::filesystem::remove_all(bitmapPath());
    FilePrinter printer(nullptr);
    printer.start();
    printer.onDataReceived(END);
    EXPECT_FALSE(std::filesystem::exists(bitmapPath())) << "no lines, no file";

    std::vector<std::uint8_t> first(48, 0x00), second(48, 0xFF), third(48, 0x0F);
    for (const auto &bytes : {first, second, third})
        printer.onDataReceived(line(bytes));
    printer.onDataReceived(END);
    std::vector<unsigned char> bitmap = fileBytes(bitmapPath());
    // 62 bytes of headers and palette plus three rows of 48 bytes make 206.
    ASSERT_EQ(bitmap.size(), 206u);
    EXPECT_EQ(bitmap[0], 'B');
    EXPECT_EQ(bitmap[1], 'M');
    // Offset, byte count and value of the BMP header fields. The pixels start at 62 = 14 + 40 + 8,
    // the 8 being two palette entries; entry 0 is white and entry 1 black, so a set bit is a black
    // dot.
    const std::vector<std::tuple<std::size_t, int, std::uint32_t>> fields = {
        {2, 4, 206}, {6, 4, 0},    {10, 4, 62},   {14, 4, 40}, {18, 4, 384},        {22, 4, 3},
        {26, 2, 1},  {28, 2, 1},   {30, 4, 0},    {34, 4, 144}, {38, 4, 2835},      {42, 4, 2835},
        {46, 4, 2},  {50, 4, 0},   {54, 4, 0x00FFFFFF}, {58, 4, 0}};
    for (const auto &[offset, count, value] : fields)
        EXPECT_EQ(at(bitmap, offset, count), value) << "offset " << offset;
    EXPECT_EQ(bitmap[62], 0x0F) << "the last line received is the bottom row, stored first";
    // Two rows of 48 bytes further on lies the first line received, the top of the picture.
    EXPECT_EQ(bitmap[62 + 96], 0x00);

    // The next picture replaces the file; lines of 5 bytes get no row padding.
    for (int i = 0; i < 3; ++i)
        printer.onDataReceived(line({1, 2, 3, 4, 5}));
    printer.onDataReceived(END);
    bitmap = fileBytes(bitmapPath());
    ASSERT_EQ(bitmap.size(), 62u + 15u);
    EXPECT_EQ(at(bitmap, 18, 4), 40u);
    printer.stop();

    // A picture the disk has no room for is written in part only: the print answers 0 (the file
    // was opened), the failure is logged, and the last picture stays whole.
    const auto logged = [](const char *text) {
        // Read anew on each call because the log grows between the checks.
        const std::vector<unsigned char> log =
            fileBytes(Rvk10::Utils::OSUtils::documentsFilePath("suite10/logs/rvk10.log"));
        return std::string(log.begin(), log.end()).find(text) != std::string::npos;
    };
    // Opening /dev/full works on Linux but writing to it fails for lack of space. Creating the
    // link throws if the name is taken, so the earlier prints must have left no ".new" file
    // behind.
    std::filesystem::create_symlink("/dev/full", bitmapPath().string() + ".new");
    EXPECT_EQ(printer.print(8, 1, hex({1})), 0);
    EXPECT_EQ(fileBytes(bitmapPath()), bitmap);
    // exists() follows links and /dev/full does exist, so false means that the link itself was
    // removed.
    EXPECT_FALSE(std::filesystem::exists(bitmapPath().string() + ".new"));
    EXPECT_TRUE(logged("Данные принтера не записаны в файл (No space left on device)"));
    // Must come before the directory step below, which puts this very text into the log.
    EXPECT_FALSE(logged("Не удалось открыть файл для записи данных принтера"));

    // A file that cannot be opened is error 6, with its own text.
    std::filesystem::remove_all(bitmapPath());
    std::filesystem::create_directories(bitmapPath());
    EXPECT_EQ(printer.print(8, 1, hex({1})), LIBRVK_ERROR_INTERNAL);
    EXPECT_TRUE(logged("Не удалось открыть файл для записи данных принтера"));
    std::filesystem::remove_all(bitmapPath());
}
