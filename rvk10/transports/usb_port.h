#pragma once

#include <string>

#include "transports/abstract_port.h"

namespace Rvk10::Ports {

// The settings of a USB link: endpoints, interface, vendor and product ids, the device path
// ("auto", the setting's default, reads as empty) and the path of the USB library.
class UsbPort : public AbstractPort {
public:
    static const char *const TAG;

    UsbPort() : AbstractPort(LIBRVK_PORT_USB) {}

    int subtype() const override { return 0; }

    virtual int controlTransfer(int requestType, int request, int value, int index, unsigned char *data, int length,
                                unsigned timeout) = 0;
    virtual void setUsbInterface(int value) { m_interface = value; }
    virtual void setVidPid(int vid, int pid)
    {
        m_vid = vid;
        m_pid = pid;
    }
    virtual void setDevicePath(const std::wstring &path) { m_devicePath = path; }
    virtual void setLibraryPath(const std::wstring &path) { m_libraryPath = path; }
    virtual void resetDevice() = 0;
    virtual int endpointIn() const { return m_endpointIn; }
    virtual int endpointOut() const { return m_endpointOut; }
    virtual int usbInterface() const { return m_interface; }
    virtual int vid() const { return m_vid; }
    virtual int pid() const { return m_pid; }
    virtual std::wstring devicePath() const { return m_devicePath == L"auto" ? std::wstring() : m_devicePath; }
    virtual std::wstring libraryPath() const { return m_libraryPath; }

    void setEndpointIn(int value) { m_endpointIn = value; }
    void setEndpointOut(int value) { m_endpointOut = value; }

private:
    int m_endpointIn = 0xFF;
    int m_endpointOut = 0xFF;
    int m_interface = 0;
    int m_vid = 0;
    int m_pid = 0;
    std::wstring m_devicePath;
    std::wstring m_libraryPath;
};

}
