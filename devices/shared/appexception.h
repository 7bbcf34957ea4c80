#pragma once

#include <QException>
#include <QString>

namespace KktPrintingShared {

// Root of the device library's failures (registers, printers, device
// settings). It is a QException, so a failure raised on a pool thread travels
// through a QFuture and is raised again, with its own class, where the future
// is read. It is a family of its own: it does not derive from the
// application's AppException.
class AppException : public QException
{
public:
    AppException() = default;
    AppException(const AppException&) = default;
    AppException& operator=(const AppException&) = default;
    ~AppException() override = default;

    void raise() const override { throw *this; }
    AppException* clone() const override { return new AppException(*this); }

    // Text for the user; "Неизвестная ошибка" here.
    virtual QString message() const;
    // Detail text; empty here.
    virtual QString description() const;
};

} // namespace KktPrintingShared

// Declares raise() and clone() of a device-library exception for its own class.
#define KPS_EXCEPTION_PROTOCOL(Class)                              \
    void raise() const override { throw *this; }                   \
    Class* clone() const override { return new Class(*this); }
