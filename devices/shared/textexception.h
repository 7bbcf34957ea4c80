#pragma once

#include "devices/shared/appexception.h"

namespace KktPrintingShared {

// A failure with a fixed pair of texts, already translated by the thrower
// ("Устройство не найдено", "Неизвестный тип устройства", ...).
class TextException : public AppException
{
public:
    TextException(const QString& message, const QString& description);
    KPS_EXCEPTION_PROTOCOL(TextException)

    QString message() const override;
    QString description() const override;

private:
    QString m_message;
    QString m_description;
};

} // namespace KktPrintingShared
