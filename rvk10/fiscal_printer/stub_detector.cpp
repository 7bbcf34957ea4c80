/*
 * Serves one stub device, made together with the detector, through the detector interface; open,
 * close and isOpened pass to it, except that a remote detector refuses to open.
 */
#include "fiscal_printer/stub_detector.h"

#include "fiscal_printer/stub_device.h"
#include "utils/exception.h"

namespace Rvk10::FiscalPrinter {

StubDetector::StubDetector(void *handle, const Settings &settings, Kind kind)
    : FiscalPrinterDetector(handle, settings), m_kind(kind), m_device(std::make_shared<StubDevice>(handle, settings))
{
}

StubDetector::~StubDetector()
{
    // The device is shared with callers of fiscalPrinter and may outlive the detector, so it is
    // closed explicitly here.
    close();
}

std::shared_ptr<FiscalPrinter> StubDetector::fiscalPrinter()
{
    return m_device;
}

void StubDetector::open()
{
    if (m_kind == Remote)
        throw Utils::Exception(LIBRVK_ERROR_NOT_SUPPORTED, std::wstring());
    m_device->open();
}

void StubDetector::close()
{
    m_device->close();
}

bool StubDetector::isOpened()
{
    return m_device->isOpened();
}

}
