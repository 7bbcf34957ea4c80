#pragma once

#include "devices/kkt/ikktanswereparser.h"

namespace Mitsu {

// A Mitsu register's answer to a receipt: its "xml" text, when it holds the
// element OK with the attribute CHECK, gives CHECK (the receipt number),
// TOTAL (in currency units, turned into hundredths half up), FD (document
// number), FP (fiscal sign), DATE and TIME ("yyyy-MM-dd" and "HH:mm:ss" or
// "HH:mm"). Any other answer gives zeros and an empty sign.
class AnswerParser : public IKktAnswereParser
{
public:
    KktFiscalResult parse(const QJsonObject& answer) override;
};

} // namespace Mitsu
