#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "fiscal_printer/stub_fiscal_printer.h"
#include "transports/orbek50_timings.h"

namespace Rvk10::FiscalPrinter::Orbek {

class Orbek50AppTransport;
class Orbek50BootTransport;
class Orbek50FiscalTransport;
class Orbek50Logger;
class Orbek50LowTransport;
class Orbek50MiniPosTransport;
class Orbek50SimpleTransport;
class Orbek50SystemTransport;
class Orbek50TrAppTransport;

// The device implementation of protocol 5.0 registers as far as the link goes: init() takes
// the port the protocol detector opened, brings up the framing layer and its channels,
// identifies the model (throwing NeedRecreateDriver for automatic detection), learns whether
// the device answers thread status requests and how large the packets of its channels may
// be, reads the serial number and starts the device log reader. Every driver method beyond
// that is still the stub's.
class Orbek50FiscalPrinter : public StubFiscalPrinter {
public:
    Orbek50FiscalPrinter(void *handle, const Settings &settings, const MarkingTable &markingTable);
    ~Orbek50FiscalPrinter() override;

    // The link time-outs of the devices made from now on (tests shorten them).
    static void setLinkTimings(const Orbek50Timings &timings);
    static Orbek50Timings linkTimings();

    void close() override;
    bool isOpened() const override;
    void readModelFlags(const Utils::Properties &input, Utils::Properties &output, const Utils::Properties &user) override;
    Utils::Encodings::Encoding getAttributesEncoding() const override { return Utils::Encodings::CP866; }
    void init(int model, Ports::AbstractPort *port, const KKTParameter *parameters, const unsigned char *settingsTemplate) override;
    const char *getGuiParameters() const override { return nullptr; }
    const KKTParameter *getParameters() const override { return m_parameterTable; }
    char *getGuiPatternQueries() const override { return nullptr; }
    void enableAutoCliche() override {}
    void disableAutoCliche() override {}
    std::wstring getSerialNumber() override { return m_serialNumber; }
    int getDeviceModel() override { return m_identifiedModel ? m_identifiedModel : m_requestedModel; }
    Platform getDevicePlatform() override { return Platform50; }
    librvk_port getPortType() override;
    int getPortSubType() override;

    // The channel transports, made on first use.
    Orbek50LowTransport *lowTransport() const { return m_low.get(); }
    Orbek50TrAppTransport *trApp();
    Orbek50FiscalTransport *fiscal();
    Orbek50SystemTransport *system();
    Orbek50MiniPosTransport *miniPos();
    Orbek50BootTransport *boot();
    Orbek50SimpleTransport *simple(int channel);

    // One command on a channel: the answer's fields. Link failures and device result codes
    // become driver errors (no answer: 2; unknown receiver or protocol version: 11; a device
    // code: its conversion).
    std::vector<std::string> runCommand(Orbek50AppTransport *channel, const std::vector<unsigned char> &command,
                                        int timeoutMs = 0, int flags = 0);
    // The packet limit of a channel as the device reports it, or defaultSize.
    int getSubSystemMaxPacketSize(int channel, int defaultSize);

    int requestedModel() const { return m_requestedModel; }
    int identifiedModel() const { return m_identifiedModel; }
    bool threadStatusSupported() const { return m_threadStatusSupported; }
    int fiscalMaxPacketSize() const { return m_fiscalMaxPacketSize; }
    int systemMaxPacketSize() const { return m_systemMaxPacketSize; }
    const std::wstring &firmwareConfiguration() const { return m_firmwareConfiguration; }
    const std::wstring &componentVersion() const { return m_componentVersion; }

private:
    std::vector<std::string> doGetFirmwareVersions();
    void initSteps(int model);

    Orbek50Timings m_timings;
    std::unique_ptr<Orbek50LowTransport> m_low;
    std::unique_ptr<Orbek50TrAppTransport> m_trApp;
    std::unique_ptr<Orbek50FiscalTransport> m_fiscal;
    std::unique_ptr<Orbek50SystemTransport> m_system;
    std::unique_ptr<Orbek50MiniPosTransport> m_miniPos;
    std::unique_ptr<Orbek50BootTransport> m_boot;
    std::map<int, std::unique_ptr<Orbek50SimpleTransport>> m_simple;
    std::unique_ptr<Orbek50Logger> m_deviceLog;
    const KKTParameter *m_parameterTable = nullptr;
    const unsigned char *m_settingsDescription = nullptr;
    int m_requestedModel;
    int m_identifiedModel = 0;
    std::wstring m_serialNumber;
    bool m_threadStatusSupported = false;
    int m_fiscalMaxPacketSize = 256;
    int m_systemMaxPacketSize = 256;
    int m_miniPosMaxPacketSize = 256;
    std::wstring m_firmwareConfiguration;
    int m_firmwareVersionCode = 0;
    std::wstring m_componentVersion;
};

}
