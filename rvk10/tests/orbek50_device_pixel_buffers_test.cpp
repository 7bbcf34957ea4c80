// Pictures given to a protocol 5.0 register as pixel buffers (a byte per pixel): printed,
// stacked, deferred, loaded into the register's memory and read back.
#include <gtest/gtest.h>
#include <string>

#include "emulator_link.h"
#include "librvk10_constants.h"
#include "p50_device_test_support.h"
#include "utils/array_property.h"

using namespace Rvk10;
using namespace Rvk10::FiscalPrinter::Orbek;

namespace {

// width x height, the first `black` columns black.
Utils::CmdBuf columns(unsigned width, unsigned height, unsigned black)
{
    Utils::CmdBuf pixels(static_cast<int>(width * height));
    for (unsigned y = 0; y < height; ++y)
        for (unsigned x = 0; x < black; ++x)
            pixels[static_cast<int>(y * width + x)] = 1;
    return pixels;
}

void pixelBuffer(Parameters &input, unsigned width, const Utils::CmdBuf &pixels)
{
    input.integer(LIBRVK_PARAM_WIDTH, width);
    input.list.push_back(new Utils::ArrayProperty(LIBRVK_PARAM_PIXEL_BUFFER, pixels));
}

}

TEST(Orbek50PixelBuffers, ABufferIsPrintedStackedAndDeferred)
{
    EmulatorDevice link;
    Orbek50FiscalPrinter &device = link.device();
    Parameters input;
    // 7 bytes of width 3: two rows, the seventh byte ignored
    Utils::CmdBuf pixels = columns(3, 2, 1);
    pixels.push_back(1);
    pixelBuffer(input, 3, pixels);
    input.integer(LIBRVK_PARAM_REPEAT_NUMBER, 3);
    Utils::Properties output;
    ASSERT_EQ(errorOf([&] { device.printPixelBuffer(input.list, output, Utils::Properties()); }), 0);
    const std::string printed = link.emulator().control("printed");
    EXPECT_NE(printed.find("\"rows\":6"), std::string::npos) << printed;
    EXPECT_NE(printed.find("\"black\":6"), std::string::npos) << printed;

    Parameters deferred;
    pixelBuffer(deferred, 3, columns(3, 2, 1));
    deferred.integer(LIBRVK_PARAM_DEFER, LIBRVK_DEFER_POST);
    const std::size_t before = device.deferredCount(LIBRVK_DEFER_POST);
    ASSERT_EQ(errorOf([&] { device.printPixelBuffer(deferred.list, output, Utils::Properties()); }), 0);
    EXPECT_EQ(device.deferredCount(LIBRVK_DEFER_POST), before + 1);

    Parameters wide;
    pixelBuffer(wide, 600, columns(600, 1, 0));
    EXPECT_EQ(errorOf([&] { device.printPixelBuffer(wide.list, output, Utils::Properties()); }),
              LIBRVK_ERROR_PICTURE_TOO_BIG);
    Parameters missing;
    missing.integer(LIBRVK_PARAM_WIDTH, 3);
    EXPECT_EQ(errorOf([&] { device.printPixelBuffer(missing.list, output, Utils::Properties()); }),
              LIBRVK_ERROR_NO_REQUIRED_PARAM);
}

TEST(Orbek50PixelBuffers, ABufferLoadedIntoMemoryIsReadBackFromItsMargin)
{
    EmulatorDevice link;
    Orbek50FiscalPrinter &device = link.device();
    Parameters input;
    pixelBuffer(input, 16, columns(16, 2, 16));
    input.integer(LIBRVK_PARAM_LEFT_MARGIN, 4);
    Utils::Properties output;
    ASSERT_EQ(errorOf([&] { device.uploadPixelBuffer(input.list, output, Utils::Properties()); }), 0);
    EXPECT_EQ(output.getLast(LIBRVK_PARAM_PICTURE_NUMBER)->asInteger(), 0u);
    output.reset();
    Parameters read;
    read.integer(LIBRVK_PARAM_PICTURE_NUMBER, 0);
    ASSERT_EQ(errorOf([&] { device.downloadPixelBuffer(read.list, output, Utils::Properties()); }), 0);
    EXPECT_EQ(output.getLast(LIBRVK_PARAM_WIDTH)->asInteger(), 16u);
    EXPECT_EQ(output.getLast(LIBRVK_PARAM_HEIGHT)->asInteger(), 2u);
    const Utils::CmdBuf pixels = output.getLast(LIBRVK_PARAM_PIXEL_BUFFER)->asArray();
    ASSERT_EQ(pixels.size(), 32u);
    // the margin's pixels stay white
    for (unsigned x = 0; x < 16; ++x)
        EXPECT_EQ(pixels.constData()[x], x < 4 ? 0x00 : 0xFF) << x;
    output.reset();
    Parameters empty;
    empty.integer(LIBRVK_PARAM_PICTURE_NUMBER, 5);
    EXPECT_EQ(errorOf([&] { device.downloadPixelBuffer(empty.list, output, Utils::Properties()); }),
              LIBRVK_ERROR_PICTURE_NOT_FOUND);
}
