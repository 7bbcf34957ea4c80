#include "fiscal_printer/fiscal_printer_detector.h"

#include "fiscal_printer/fiscal_printer.h"

namespace Rvk10::FiscalPrinter {

void FiscalPrinterDetector::disconnectAssistantCache()
{
    if (const std::shared_ptr<FiscalPrinter> printer = fiscalPrinter())
        printer->assistantCache()->ecrDisconnect();
}

}
