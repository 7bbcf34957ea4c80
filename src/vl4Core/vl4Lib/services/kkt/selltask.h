#pragma once

#include "devices/kkt/tasks/baseselltask.h"

namespace Kkt {

class PrintKktReceipt;

// The receipt task of the fiscal sale service: built from a receipt's print
// data once its init() has finished, taking over its positions, payments and
// pre-position lines (the print data keeps none). The builder may then set
// the customer's telephone and e-mail.
class SellTask : public BaseSellTask
{
public:
    SellTask() = default;
    explicit SellTask(PrintKktReceipt& receipt);
    SellTask(SellTask&& other) noexcept = default;
    ~SellTask() override;
};

} // namespace Kkt
