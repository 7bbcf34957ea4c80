#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "fiscal_printer/fiscal_printer_detector.h"
#include "utils/close_count.h"

namespace Rvk10::Ports {
class AbstractPort;
}

namespace Rvk10::FiscalPrinter::Orbek {

class Orbek50FiscalPrinter;

// The detector of the maker's registers (every model, automatic detection included). open()
// creates the port the settings name, sends the probe (one protocol 5.0 frame on channel F7h
// followed by the older protocol's abort packet) and tells the protocol by the first answer
// byte: 24h protocol 5.0, FEh protocol 2.x. A protocol 5.0 register gets the protocol 5.0
// device implementation, initialised with the port (and once more for the model it
// identified); a protocol 2.x register is refused as an unsupported protocol until its device
// implementation exists; anything else is refused as not supported.
class OrbekProtocolDetector : public FiscalPrinterDetector {
public:
    enum Protocol { ProtocolUnknown, Protocol50, Protocol2x };

    static FiscalPrinterDetector *create(void *handle, const Settings &settings);

    OrbekProtocolDetector(void *handle, const Settings &settings);
    ~OrbekProtocolDetector() override;

    std::shared_ptr<FiscalPrinter> fiscalPrinter() override;
    void open() override;
    void close() override;
    bool isOpened() override;
    void disconnectAssistantCache() override;

    // The protocol the last probe found.
    Protocol detectedProtocol() const { return m_protocol; }
    // The 19 bytes of the probe.
    static const std::vector<std::uint8_t> &probeCommand();

private:
    // The device, held for a caller on any thread.
    std::shared_ptr<Orbek50FiscalPrinter> heldPrinter();
    Ports::AbstractPort *createPort() const;
    void probe();

    // The probe's port until it is handed over to the device.
    std::unique_ptr<Ports::AbstractPort> m_port;
    // Shared with a close() on another thread for the length of that close.
    std::shared_ptr<Orbek50FiscalPrinter> m_printer;
    // Guards the replacement of m_printer and of m_port against a close() from another
    // thread, which interrupts what the device is waiting for.
    std::mutex m_printerMutex;
    // close() calls so far, each counted before it closes anything: an open that a close came
    // into before its port or its device could be reached stops there.
    Utils::Threading::CloseCount m_closes;
    Protocol m_protocol = ProtocolUnknown;
};

}
