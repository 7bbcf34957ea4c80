#pragma once

#include <map>
#include <string>

#include "utils/cmdbuf.h"
#include "utils/properties.h"

namespace Rvk10::FiscalPrinter::Orbek {

class IOrbek50Device;

// The placeholder texts of tags 1060 (tax service site) and 1117 (sender's e-mail) that a
// register in non-fiscal mode reports.
struct NonFiscalPlaceholders {
    std::wstring taxServiceSite = L"www.nalog.gov.ru";
    std::wstring senderEmail = L"none@example.com";
};

// The fiscal storage answers of a register in non-fiscal mode (state flag bit 6 set, bit 1
// "registered" clear): fixed placeholder registration data, state and versions in the usual
// output parameters. Every query it does not answer ends with error 11, after which the
// device asks its real fiscal storage.
class Orbek50NonFiscalEmulator {
public:
    using Placeholders = NonFiscalPlaceholders;

    explicit Orbek50NonFiscalEmulator(IOrbek50Device *device, const Placeholders &placeholders = Placeholders());
    virtual ~Orbek50NonFiscalEmulator() = default;

    bool isAvailable();
    // Whether a register of these state flags works in non-fiscal mode.
    static bool emulates(unsigned stateFlags) { return (stateFlags & 0x40) != 0 && (stateFlags & 0x02) == 0; }
    virtual void fnQueryData(const Utils::Properties &input, Utils::Properties &output, const Utils::Properties &user);

    const std::map<int, Utils::CmdBuf> &tagValues() const { return m_tagValues; }

private:
    void tagValue(int tag, Utils::Properties &output) const;
    void registrationInfo(Utils::Properties &output) const;
    unsigned char firstByte(int tag) const;

    IOrbek50Device *m_device;
    std::map<int, Utils::CmdBuf> m_tagValues;
};

}
