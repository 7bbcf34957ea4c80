#pragma once

#include "services/printer_callback.h"

namespace Rvk10::FiscalPrinter::Orbek {

// Writes each picture the device prints to "printer.bmp" in the library's home folder (a
// 1-bit bitmap, replacing the previous picture), so that a device without paper can be seen.
class FilePrinter : public PrinterCallback {
public:
    static const char *const FILE_NAME;

    explicit FilePrinter(OnTransportDataListener *listener);
    ~FilePrinter() override;

    // 0 (also when writing fails part way); 6 when the file cannot be opened.
    int print(int width, int height, const Utils::CmdBuf &raster) override;
};

}
