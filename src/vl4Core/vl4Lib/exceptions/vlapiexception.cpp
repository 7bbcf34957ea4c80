#include "exceptions/vlapiexception.h"

#include <QJsonValue>
#include <QObject>

#include <cmath>
#include <limits>

namespace {

int wholeNumber(const QJsonValue& value)
{
    if (!value.isDouble())
        return 0;
    const double number = value.toDouble();
    if (std::trunc(number) != number || number < std::numeric_limits<int>::min()
        || number > std::numeric_limits<int>::max())
        return 0;
    return int(number);
}

} // namespace

int VLAPIException::code() const
{
    const QJsonValue value = m_errorBody.value(QStringLiteral("code"));
    if (value.isNull())
        return 500;
    return wholeNumber(value);
}

QString VLAPIException::message() const
{
    switch (wholeNumber(m_errorBody.value(QStringLiteral("code")))) {
    case 1001: return QObject::tr("Требуется uuid");
    case 1002: return QObject::tr("Запрос на регистрацию уже отправлен");
    case 1003: return QObject::tr("Терминал с таким uuid уже зарегистрирован в системе");
    case 1004: return QObject::tr("X-App требуется в заголовке");
    case 1005: return QObject::tr("X-Version-Name требуется в заголовке");
    case 1006: return QObject::tr("X-Version-Code требуется в заголовке");
    case 1007: return QObject::tr("Версия программы устарела, обновите программу");
    case 1008: return QObject::tr("Терминал с таким uuid уже зарегистрирован в системе");
    default: return NetworkException::message();
    }
}

QString VLAPIException::description() const
{
    const QJsonValue value = m_errorBody.value(QStringLiteral("message"));
    return value.isString() ? value.toString() : QString();
}
