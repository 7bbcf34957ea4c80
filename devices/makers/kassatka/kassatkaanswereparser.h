#pragma once

#include "devices/kkt/ikktanswereparser.h"

// A Kassatka register's answer to a receipt: "Date" {"Date" {"Year" (from
// 2000), "Month", "Day"}, "Time" {"Hour", "Minute", "Second"}} on the
// register's clock (the terminal's local time, no zone),
// "FiscalDocNumber", "FiscalSign" (a number or a text of digits),
// "GrandTotal" (in kopecks, as the register counts) and "TurnNumber"; the
// register states no receipt number (0).
class KassatkaAnswereParser : public IKktAnswereParser
{
public:
    KktFiscalResult parse(const QJsonObject& answer) override;
};
