#pragma once

#include "utils/no_required_param_exception.h"
#include "utils/properties.h"
#include "utils/property.h"

namespace Rvk10::FiscalPrinter::Orbek {

// The last input of that id; NoRequiredParamException for it when there is none.
inline const Utils::Property &requiredInput(const Utils::Properties &input, int id)
{
    const Utils::Property *p = input.getLast(id);
    if (!p)
        throw Utils::NoRequiredParamException(id);
    return *p;
}

}
