#pragma once

#include "devices/kkt/ikktanswereparser.h"

#include <QJsonObject>

#include <memory>

namespace Kkt {

// The parser of a register family's answer to a receipt: 0 the first
// maker's registers and the mock register, 1 Kassatka, 2 RR-Electro, any
// other Mitsu.
std::unique_ptr<IKktAnswereParser> answerParserOf(int family);
// The fiscal document number a register's answer names (a receipt's), or -1.
qint64 documentNumberOf(int family, const QJsonObject& answer);

} // namespace Kkt
