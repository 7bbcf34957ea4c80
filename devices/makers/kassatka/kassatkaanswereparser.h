#pragma once

#include "devices/kkt/ikktanswereparser.h"

// A Kassatka register's answer to a receipt: "Date" ("Year", "Month",
// "Day"), "Time" ("Hour", "Minute", "Second"), "FiscalDocNumber",
// "FiscalSign", "GrandTotal" (in currency units, turned into hundredths half
// up) and "TurnNumber"; the register states no receipt number (0).
class KassatkaAnswereParser : public IKktAnswereParser
{
public:
    KktFiscalResult parse(const QJsonObject& answer) override;
};
