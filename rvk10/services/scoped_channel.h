#pragma once

namespace Rvk10::FiscalPrinter::Remote {

class RPCFiscalPrinter;

// A connection to the remote driver server for one operation of a device that is not open:
// construction hands the device a freshly connected port (no CONNECT is sent), the end of the
// scope takes it away again, so that the device is left without a port.
class ScopedChannel {
public:
    ScopedChannel(RPCFiscalPrinter *device, int timeout);
    ~ScopedChannel();
    ScopedChannel(const ScopedChannel &) = delete;
    ScopedChannel &operator=(const ScopedChannel &) = delete;

private:
    RPCFiscalPrinter *m_device;
};

}
