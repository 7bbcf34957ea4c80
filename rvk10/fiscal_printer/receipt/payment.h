#pragma once

#include "librvk10_constants.h"
#include "utils/number.h"

namespace Rvk10::FiscalPrinter::Receipt {

// A payment of a receipt: 0 (cash) or any other, non-cash, type.
struct Payment {
    librvk_payment_type type = LIBRVK_PT_CASH;
    Utils::Number sum;
    virtual ~Payment() = default;
};

// A tax of a receipt.
struct Tax {
    librvk_tax_type type = LIBRVK_TAX_NO;
    Utils::Number sum;
    virtual ~Tax() = default;
};

}
