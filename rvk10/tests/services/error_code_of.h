// The driver error a call of the tests ends with.
#pragma once

#include <functional>
#include <string>

#include "utils/exception.h"

namespace ServicesTest {

// The code of the driver error `work` throws (its description into `description`), or 0.
inline int codeOf(const std::function<void()> &work, std::wstring *description = nullptr)
{
    try {
        work();
    } catch (const Rvk10::Utils::Exception &e) {
        if (description)
            *description = e.description();
        return e.code();
    }
    return 0;
}

}
