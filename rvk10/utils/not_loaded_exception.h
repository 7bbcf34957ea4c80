#pragma once

#include "utils/exception.h"

namespace Rvk10::Utils {

// A dynamic library, or a function of it, could not be loaded (error 14).
class NotLoadedException : public Exception {
public:
    NotLoadedException(const std::wstring &name, const std::wstring &reason);
};

}
