#pragma once

namespace Kkt {

// One payment of a receipt: kind 0 cash, 1 any other payment type; the sum
// in hundredths of the currency unit.
struct SellPayment
{
    int kind = 0;
    int sum = 0;
};

} // namespace Kkt
