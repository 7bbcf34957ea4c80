#pragma once

#include "devices/shared/appexception.h"

// A fiscal register failure, by failure code (-2 no register chosen, -3 not
// connected, -4 settings missing, -5 status query failed, -6 the register
// refused the task, -9 command not supported, -10 register user not found).
class KktException : public KktPrintingShared::AppException
{
public:
    KktException(int code, int errorNumber = 0, const QString& text = {});
    KPS_EXCEPTION_PROTOCOL(KktException)

    QString message() const override;
    QString description() const override;

    int code() const { return m_code; }
    int errorNumber() const { return m_errorNumber; }
    QString text() const { return m_text; }

private:
    int m_code;
    int m_errorNumber;
    QString m_text;
};
