#pragma once

#include "devices/kkt/itaskjsonbuilder.h"

#include <QJsonObject>
#include <memory>

// The service's tasks as the first maker's JSON tasks, for the mock register
// and the test registers (the program's own converter comes with the first
// maker's driver). A receipt: "type" by its operation, "operator",
// "taxationType", "electronically", "items" (positions with "price",
// "quantity" and "amount" in currency units; the additional attribute as an
// entry of its own), "payments" ({"type": "0" cash | "1", "sum"}) and
// "total". Shifts, X report, cash in and out ("cashSum"), the clock
// ("dateTime"), the drawer; a custom task its body. Print tasks give an
// empty object.
class FirstMakerTaskJson : public Kkt::ITaskJsonBuilder
{
public:
    QJsonObject build(const QSharedPointer<Kkt::ITask>& task, int lineWidthPx) const override;

    // Installed as the mock register's converter while it lives.
    static std::shared_ptr<FirstMakerTaskJson> install();
};
