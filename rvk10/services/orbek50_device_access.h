#pragma once

#include "services/orbek50_device.h"

namespace Rvk10::FiscalPrinter::Orbek {

class Orbek50FiscalPrinter;

// The device services' view of a protocol 5.0 device object: each operation is the device's
// own call of the same purpose. The device makes one and hands it to its services.
class Orbek50DeviceAccess : public IOrbek50Device {
public:
    explicit Orbek50DeviceAccess(Orbek50FiscalPrinter &printer) : m_printer(printer) {}

    Utils::CmdBuf registrationParam(int tag) override;
    std::wstring operatorName() override;
    std::wstring operatorVatin() override;
    unsigned stateFlags() override;
    int deviceModel() override;
    std::int64_t dateTime() override;
    std::wstring serialNumber() override;
    void queryFNData(const Utils::Properties &input, Utils::Properties &output,
                     const Utils::Properties &user) override;
    void readSetting(unsigned number, Utils::Properties &output) override;
    Utils::CmdBuf runFNCommand(unsigned char command, const Utils::CmdBuf &data, int timeout) override;
    Fields queryFiscal(char group, char command, const Fields &fields, int timeout, bool hideFields,
                       int flags = 0) override;
    Fields querySystem(char group, char command, const Fields &fields, int timeout, bool hideFields) override;
    Fields runUserScript(const std::string &id, const Utils::CmdBuf &parameters, int timeout) override;
    Fields runCommand(int subsystem, char group, char command, const Fields &fields, int &errorCode, int timeout,
                      bool noAnswer, bool noThrow) override;

private:
    Orbek50FiscalPrinter &m_printer;
};

}
