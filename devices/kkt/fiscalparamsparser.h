#pragma once

#include "devices/kkt/documentmarks.h"
#include "devices/kkt/ikktanswereparser.h"

namespace Kkt {

// The answer to a receipt of the registers that answer JSON tasks with an
// object "fiscalParams" (the first maker's registers, the mock register and
// RR-Electro registers): "fiscalDocumentDateTime", "fiscalDocumentNumber",
// "fiscalDocumentSign", "fiscalReceiptNumber", "total" (in currency units,
// turned into hundredths half up) and "shiftNumber". Missing keys give 0 or
// an empty text.
class FiscalParamsParser : public IKktAnswereParser
{
public:
    KktFiscalResult parse(const QJsonObject& answer) override;
    // The document "fiscalParams" names ("fiscalDocumentNumber") and whether
    // it carries a sign ("fiscalDocumentSign" not empty).
    static DocumentMarks marksOf(const QJsonObject& answer);
};

// Hundredths of a total the register states in currency units, half up.
double hundredthsOfUnits(double units);

} // namespace Kkt
