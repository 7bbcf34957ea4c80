#pragma once

#include "exceptions/appexception.h"

// A failure whose two texts are given by the thrower (already translated).
class TextException : public AppException
{
public:
    TextException(const QString& message, const QString& description) : m_message(message), m_description(description) {}
    VL_EXCEPTION_PROTOCOL(TextException)

    QString message() const override { return m_message; }
    QString description() const override { return m_description; }

private:
    QString m_message;
    QString m_description;
};
