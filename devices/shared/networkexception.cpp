/*
 * Turns a network error code into a translated message through a generated table.
 */
#include "devices/shared/networkexception.h"

#include "devices/shared/tablerow.h"
#include "devices/tables/network-error-texts.h"

#include <QCoreApplication>

namespace KktPrintingShared {

NetworkException::NetworkException(int error, int flag, const QJsonObject& body)
    : m_error(error), m_flag(flag), m_body(body)
{
}

QString NetworkException::message() const
{
    // A code without a row gets the general text. Translation happens at each call, with the
    // translators installed at that moment.
    const NetworkErrorText* row = findRow(networkErrorTexts, &NetworkErrorText::error, m_error);
    return QCoreApplication::translate("QObject", row ? row->message : "Неизвестная ошибка сети");
}

QString NetworkException::description() const
{
    return {};
}

} // namespace KktPrintingShared
