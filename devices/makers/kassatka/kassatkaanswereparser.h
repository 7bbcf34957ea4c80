#pragma once

#include "devices/kkt/documentmarks.h"
#include "devices/kkt/ikktanswereparser.h"

#include <QDateTime>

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
    // The document an answer names ("FiscalDocNumber") and whether it
    // carries its sign ("FiscalSign" above 0).
    static Kkt::DocumentMarks marksOf(const QJsonObject& answer);

    // A date {"Year" (from 2000), "Month", "Day"} and time {"Hour", "Minute",
    // "Second"} of the register's answers; invalid when they make none (a
    // year below 2000 or past 9999 among them).
    static QDateTime dateTime(const QJsonObject& date, const QJsonObject& time, Qt::TimeSpec spec);
};
