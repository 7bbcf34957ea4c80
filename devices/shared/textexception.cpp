/*
 * Returns the two texts given at construction unchanged; neither is translated or looked up here.
 */
#include "devices/shared/textexception.h"

namespace KktPrintingShared {

TextException::TextException(const QString& message, const QString& description)
    : m_message(message), m_description(description)
{
}

QString TextException::message() const
{
    return m_message;
}

QString TextException::description() const
{
    return m_description;
}

} // namespace KktPrintingShared
