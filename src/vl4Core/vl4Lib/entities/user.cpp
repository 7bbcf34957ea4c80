#include "entities/user.h"

User::~User() = default;

static const int userMetaType = qRegisterMetaType<User>();

QString User::fiscalName() const
{
    QStringList parts;
    for (const QString& part : {lastname, firstname, patronymic}) {
        if (!part.trimmed().isEmpty())
            parts << part.trimmed();
    }
    return parts.join(QLatin1Char(' '));
}
