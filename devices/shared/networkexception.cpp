#include "devices/shared/networkexception.h"

#include "devices/tables/network-error-texts.h"

#include <QCoreApplication>

namespace KktPrintingShared {

NetworkException::NetworkException(int error, int flag, const QJsonObject& body)
    : m_error(error), m_flag(flag), m_body(body)
{
}

QString NetworkException::message() const
{
    for (const NetworkErrorText& row : networkErrorTexts) {
        if (row.error == m_error)
            return QCoreApplication::translate("QObject", row.message);
    }
    return QCoreApplication::translate("QObject", "Неизвестная ошибка сети");
}

QString NetworkException::description() const
{
    return {};
}

} // namespace KktPrintingShared
