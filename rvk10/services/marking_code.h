#pragma once

#include <string>

#include "utils/cmdbuf.h"
#include "utils/number.h"

namespace Rvk10::FiscalPrinter::Orbek {

// The industry requisite of a marked item, cut out of the scanned code (application
// identifiers 95 to 99).
struct IndustryInfo {
    std::wstring authorityId;
    std::wstring documentDate;
    std::wstring documentNumber;
    std::wstring requisiteValue;
};

// One marking code with what the receipt and the validation know of it.
struct MarkingCode {
    Utils::CmdBuf code;
    int codeType = 256;
    int plannedStatus = -1;
    Utils::Number quantity = Utils::Number(-1);
    int measurementUnit = -1;
    int processingMode = -1;
    int validationResult = -1;
    std::wstring fractionalQuantity;
    std::wstring productId;
    int answerTag2005 = -1;
    int answerTag2105 = -1;
    int answerTag2109 = -1;
    IndustryInfo industryInfo;
    bool grouped = false;
    int groupCount = 0;
};

// Cuts the group package fields (02, 37) and the industry requisite fields (95 to 99) out of a
// scanned GS1 data string, so that only the marking code proper stays in `code`.
void unwrapMarkingCode(MarkingCode &code);

}
