#pragma once

#include <QString>

namespace Kkt {

// A cash movement for a fiscal register: cash put into the drawer (task kind
// 2, "CashIn") or taken out of it (task kind 3, "CashOut"), with the operator
// who performs it. The register service turns it into its cash-in or cash-out
// task.
struct CashOperation
{
    enum Kind { CashIn = 2, CashOut = 3 };

    Kind kind = CashIn;
    // Minor currency units (kopecks).
    int amount = 0;
    // "Lastname Firstname Patronymic", trimmed.
    QString operatorName;
    // The operator's taxpayer number.
    QString operatorVatin;

    // The name of the register task: "CashIn" or "CashOut".
    QString taskName() const { return kind == CashOut ? QStringLiteral("CashOut") : QStringLiteral("CashIn"); }
};

} // namespace Kkt
