#pragma once

#include "devices/kkt/itaskjsonbuilder.h"

namespace Orbek {

// The first maker's converter: the service's tasks as the first maker's JSON
// tasks, their "type" taken from the vocabulary of kkt-task-bodies.tsv (the
// one the fiscal register service checks a task sent unchanged against).
// A receipt: "type" by its operation, "operator", "taxationType",
// "electronically", "items" (positions with "price", "quantity" and
// "amount" in currency units; an additional attribute as an entry of its
// own), "payments" ({"type": "0" cash | "1", "sum"}) and "total". Shifts
// and the X report carry "operator" ({"name", "vatin"}); cash in and out
// "cashSum"; the clock "dateTime"; a custom task is its body. A task
// without a conversion (a print task) gives an empty object.
class TaskJsonBuilder : public Kkt::ITaskJsonBuilder
{
public:
    QJsonObject build(const QSharedPointer<Kkt::ITask>& task, int lineWidthPx) const override;

    // The JSON task type of a task type code (and receipt operation); empty
    // when the vocabulary has none.
    static QString typeOf(int taskType, int operation = -1);
};

} // namespace Orbek
