#pragma once

#include "utils/exception.h"

namespace Rvk10::Utils {

// A mandatory input parameter is missing (error 8); the text names the parameter.
class NoRequiredParamException : public Exception {
public:
    explicit NoRequiredParamException(int parameterId);
};

}
