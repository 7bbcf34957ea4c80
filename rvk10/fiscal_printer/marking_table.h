#pragma once

#include <map>
#include <string>

namespace Rvk10::FiscalPrinter::Orbek {

// One marking code under validation with its data.
struct MarkingCode {
    std::string code;
    int status = 0;
    int validationResult = 0;
    bool accepted = false;
};

// The marking codes under validation in the current receipt; the handle keeps a copy across
// a change of device.
struct MarkingTable {
    std::map<unsigned int, MarkingCode> codes;
    MarkingCode current;
    std::wstring currentState;
};

}
