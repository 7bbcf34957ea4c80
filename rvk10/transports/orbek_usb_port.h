#pragma once

#include <memory>

#include "transports/usb_port.h"

namespace Rvk10::Ports {

// The maker's USB port: forwards every operation to an inner USB port and clears the
// endpoints' halt state when it opens. No USB backend exists on this platform, so it cannot
// be constructed: creating it fails with LIBRVK_ERROR_PORT_NOT_AVAILABLE.
class OrbekUsbPort : public UsbPort {
public:
    static OrbekUsbPort *create();
    ~OrbekUsbPort() override;

    void open() override;
    void close() override;
    bool isOpened() const override;
    int write(const unsigned char *data, std::size_t size) override;
    int read(unsigned char *buffer, std::size_t size) override;
    void purge(bool all) override;
    void setReturnIfNoData(bool value) override;
    bool isWithIntegrityControl() const override;
    void setAutoReconnect(bool value) override;
    void applyWaitTimeouts() override;
    int controlTransfer(int requestType, int request, int value, int index, unsigned char *data, int length,
                        unsigned timeout) override;
    void resetDevice() override;
    bool reopen();

private:
    OrbekUsbPort();

    std::unique_ptr<UsbPort> m_inner;
};

}
