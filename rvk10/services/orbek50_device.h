#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "utils/cmdbuf.h"
#include "utils/properties.h"

namespace Rvk10::FiscalPrinter::Orbek {

// What the device services (receipt size, the non-fiscal answers, the journal conversion, the
// record readers, firmware versions) ask of a protocol 5.0 device. The device hands the
// services an implementation of it; tests hand them a scripted one. Every operation throws
// Utils::Exception with the driver error code on failure.
class IOrbek50Device {
public:
    using Fields = std::vector<Utils::CmdBuf>;

    virtual ~IOrbek50Device() = default;

    // The value of a registration parameter (a fiscal tag) as the register keeps it.
    virtual Utils::CmdBuf registrationParam(int tag) = 0;
    // The cashier given at the last operator login (tags 1021 and 1203).
    virtual std::wstring operatorName() = 0;
    virtual std::wstring operatorVatin() = 0;

    // The state flags word of the status (bit 1: registered, bit 6: non-fiscal mode).
    virtual unsigned stateFlags() = 0;
    virtual int deviceModel() = 0;
    // The register's clock as Unix time.
    virtual std::int64_t dateTime() = 0;
    virtual std::wstring serialNumber() = 0;

    // The driver's fiscal storage query of the device (the non-fiscal answers first).
    virtual void queryFNData(const Utils::Properties &input, Utils::Properties &output,
                             const Utils::Properties &user) = 0;
    // The outputs of reading device setting `number` (LIBRVK_PARAM_SETTING_VALUE among them).
    virtual void readSetting(unsigned number, Utils::Properties &output) = 0;

    // One fiscal storage command; the first answer field.
    virtual Utils::CmdBuf runFNCommand(unsigned char command, const Utils::CmdBuf &data, int timeout) = 0;
    // One request on the fiscal or the system channel (a timeout below 0: the channel's own);
    // hideFields keeps the request's fields out of the log; flags of the channel's query
    // (Orbek50AppTransport::QUERY_SHORT for a status query).
    virtual Fields queryFiscal(char group, char command, const Fields &fields, int timeout, bool hideFields,
                               int flags = 0) = 0;
    virtual Fields querySystem(char group, char command, const Fields &fields, int timeout, bool hideFields) = 0;
    virtual Fields runUserScript(const std::string &id, const Utils::CmdBuf &parameters, int timeout) = 0;
    // A raw command on the channel of a subsystem (201 mini-POS, 197 system, 195 fiscal; any
    // other: error 11); errorCode receives the device's result code.
    virtual Fields runCommand(int subsystem, char group, char command, const Fields &fields, int &errorCode,
                              int timeout, bool noAnswer, bool noThrow) = 0;
};

}
