#pragma once

#include "exceptions/appexception.h"

// A business-rule failure with a small numeric code.
class VLException : public AppException
{
public:
    explicit VLException(int code) : m_code(code) {}
    VL_EXCEPTION_PROTOCOL(VLException)

    QString message() const override;
    int code() const { return m_code; }

private:
    int m_code;
};
