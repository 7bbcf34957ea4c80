#pragma once

#include "exceptions/textexception.h"

// A request turned down before anything of it ran (a flow another device may
// not run, or not for its user): nothing changed, so the same request may be
// judged again.
class RefusalException : public TextException
{
public:
    using TextException::TextException;
    VL_EXCEPTION_PROTOCOL(RefusalException)
};
