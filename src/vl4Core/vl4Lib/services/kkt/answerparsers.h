#pragma once

#include "devices/kkt/ikktanswereparser.h"

#include <QJsonObject>

#include <memory>

namespace Kkt {

// The parser of a register family's answer to a receipt: 0 the first
// maker's registers and the mock register, 1 Kassatka, 2 RR-Electro, any
// other Mitsu.
std::unique_ptr<IKktAnswereParser> answerParserOf(int family);

// What every answer of a register is looked at for on its way (the fiscal
// document it names, whether it carries the fiscal sign), read without the
// rest of the fiscal data (dates, totals) that the record needs.
struct DocumentMarks
{
    qint64 number = -1; // -1: none named
    bool hasSign = false;
};
DocumentMarks documentMarksOf(int family, const QJsonObject& answer);

} // namespace Kkt
