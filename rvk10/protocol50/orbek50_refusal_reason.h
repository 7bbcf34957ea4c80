#pragma once

#include <vector>

namespace Rvk10::FiscalPrinter::Orbek {

// Why a protocol 5.0 register refused a command with one of its bare "not allowed now" codes
// (6131h, 613Bh): the driver error that its status explains. The first set fault bit wins;
// without one, the refused command and the open document decide.
class Orbek50RefusalReason {
public:
    // fatalFlags and documentType: fields 0 and 2 of the status answer (fiscal '0' '1');
    // command: the refused command buffer (group byte, command byte, fields).
    static int errorCode(unsigned fatalFlags, unsigned documentType, const std::vector<unsigned char> &command);

private:
    static int faultError(unsigned fatalFlags);
    static int interruptedDocumentError(unsigned documentType);
};

}
