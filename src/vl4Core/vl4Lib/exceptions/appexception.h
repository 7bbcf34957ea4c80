#pragma once

#include <QException>
#include <QString>

// Root of the application's failures. Being a QException, an AppException
// thrown on a pool thread travels through a QFuture and is rethrown with its
// own type where the future is read.
class AppException : public QException
{
public:
    AppException() = default;
    AppException(const AppException&) = default;
    ~AppException() override = default;

    void raise() const override { throw *this; }
    AppException* clone() const override { return new AppException(*this); }

    // Short text for the user.
    virtual QString message() const;
    // Detail text, often empty.
    virtual QString description() const;
};

// Declares raise() and clone() of an AppException subclass for its own type.
#define VL_EXCEPTION_PROTOCOL(Class)                               \
    void raise() const override { throw *this; }                   \
    Class* clone() const override { return new Class(*this); }
