#pragma once

#include <atomic>

#include "fiscal_printer/stub_fiscal_printer.h"

namespace Rvk10::FiscalPrinter {

// The device implementation that stands in until the protocol layers are present: it opens
// without any connection and refuses every device operation as not supported; the driver
// methods that need no device work as on every device.
class StubDevice : public StubFiscalPrinter {
public:
    StubDevice(void *handle, const Settings &settings);

    void open() { m_opened = true; }
    void close() override { m_opened = false; }
    bool isOpened() const override { return m_opened; }
    void readModelFlags(const Utils::Properties &input, Utils::Properties &output, const Utils::Properties &user) override;
    Utils::Encodings::Encoding getAttributesEncoding() const override { return Utils::Encodings::CP866; }
    void init(int model, Ports::AbstractPort *port, const KKTParameter *parameters, const unsigned char *settingsTemplate) override;
    const char *getGuiParameters() const override { return nullptr; }
    const KKTParameter *getParameters() const override { return nullptr; }
    char *getGuiPatternQueries() const override { return nullptr; }
    void enableAutoCliche() override {}
    void disableAutoCliche() override {}
    std::wstring getSerialNumber() override { return std::wstring(); }
    int getDeviceModel() override { return settings().Model; }
    Platform getDevicePlatform() override { return PlatformUnknown; }
    librvk_port getPortType() override { return static_cast<librvk_port>(settings().Port); }
    int getPortSubType() override { return 0; }

private:
    // Closed from another thread while a call reads it.
    std::atomic<bool> m_opened{false};
};

}
