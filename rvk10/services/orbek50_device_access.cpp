#include "services/orbek50_device_access.h"

#include "protocol50/orbek50_fiscal_printer.h"

namespace Rvk10::FiscalPrinter::Orbek {

Utils::CmdBuf Orbek50DeviceAccess::registrationParam(int tag)
{
    return m_printer.getRegistrationParam(tag);
}

std::wstring Orbek50DeviceAccess::operatorName()
{
    return m_printer.currentOperatorName();
}

std::wstring Orbek50DeviceAccess::operatorVatin()
{
    return m_printer.currentOperatorVatin();
}

unsigned Orbek50DeviceAccess::stateFlags()
{
    return m_printer.doGetStatusBytes().stateFlags;
}

int Orbek50DeviceAccess::deviceModel()
{
    return m_printer.getDeviceModel();
}

std::int64_t Orbek50DeviceAccess::dateTime()
{
    return m_printer.doGetDateTime(false);
}

std::wstring Orbek50DeviceAccess::serialNumber()
{
    return m_printer.doGetDeviceInfo().first;
}

void Orbek50DeviceAccess::queryFNData(const Utils::Properties &input, Utils::Properties &output,
                                      const Utils::Properties &user)
{
    m_printer.queryFNData(input, output, user);
}

void Orbek50DeviceAccess::readSetting(unsigned number, Utils::Properties &output)
{
    m_printer.doReadSettingHigh(number, output);
}

Utils::CmdBuf Orbek50DeviceAccess::runFNCommand(unsigned char command, const Utils::CmdBuf &data, int timeout)
{
    return m_printer.runFNCommand(command, data, timeout);
}

IOrbek50Device::Fields Orbek50DeviceAccess::queryFiscal(char group, char command, const Fields &fields, int timeout,
                                                        bool hideFields, int flags)
{
    return m_printer.queryFiscal(group, command, fields, 0, timeout, flags, hideFields);
}

IOrbek50Device::Fields Orbek50DeviceAccess::querySystem(char group, char command, const Fields &fields, int timeout,
                                                        bool hideFields)
{
    return m_printer.querySystem(group, command, fields, 0, timeout, 0, hideFields);
}

IOrbek50Device::Fields Orbek50DeviceAccess::runUserScript(const std::string &id, const Utils::CmdBuf &parameters,
                                                          int timeout)
{
    return m_printer.doRunUserScript(id, parameters, timeout);
}

IOrbek50Device::Fields Orbek50DeviceAccess::runCommand(int subsystem, char group, char command, const Fields &fields,
                                                       int &errorCode, int timeout, bool noAnswer, bool noThrow)
{
    // The subsystem numbers are the channel identifiers (195 fiscal, 197 system, 201 mini-POS);
    // the device refuses any other with error 11.
    return m_printer.doRunCommand(subsystem, group, command, fields, errorCode, timeout, noAnswer, noThrow);
}

}
