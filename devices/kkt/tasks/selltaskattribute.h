#pragma once

#include "devices/kkt/tasks/sellrecord.h"

#include <QString>

namespace Kkt {

// The additional attribute of a receipt: the fiscal sign of the sale a
// return or a correction refers to.
struct SellTaskAttribute : SellRecord
{
    SellTaskAttribute() : SellRecord(Kkt::SellAttribute) {}

    QString name = QStringLiteral("additionalAttribute");
    QString value;
    bool print = true;
};

} // namespace Kkt
