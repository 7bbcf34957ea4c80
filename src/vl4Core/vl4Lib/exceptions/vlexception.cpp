#include "exceptions/vlexception.h"

#include <QObject>

QString VLException::message() const
{
    switch (static_cast<unsigned>(m_code)) {
    case 0: return QObject::tr("Не удалось найти строку");
    case 1: return QObject::tr("Смена открыта больше чем 24 часа");
    case 2: return QObject::tr("Неизвестная бизнес ошибка");
    case 3: return QObject::tr("ККТ не выбран");
    case 4: return QObject::tr("Ошибка ККТ");
    default: return QObject::tr("Неизвестная бизнес ошибка");
    }
}
