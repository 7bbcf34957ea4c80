#pragma once

#include "devices/kkt/ikktanswereparser.h"

namespace Mitsu {

// A Mitsu register's answer to a receipt: its "xml" text (answers of the
// receipt's commands, apostrophes doubled). The first answer that holds
// "<OK CHECK=" gives CHECK (the receipt number), TOTAL (in currency units,
// turned into hundredths half up), FD (document number), FP (fiscal sign),
// SHIFT (shift number), DATE and TIME ("yyyy-MM-dd" and "HH:mm:ss" or
// "HH:mm", local time; the current time when absent). Any other answer gives
// zeros and an empty sign.
class AnswerParser : public IKktAnswereParser
{
public:
    KktFiscalResult parse(const QJsonObject& answer) override;
};

} // namespace Mitsu
