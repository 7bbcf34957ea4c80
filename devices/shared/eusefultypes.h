#pragma once

#include <QObject>

namespace KktPrintingShared {
Q_NAMESPACE

// Usefulness level of a settings item: the settings screen's tabs "Базовые",
// "Расширенные" and "Экспертные" show the items up to their level.
enum EUsefulTypes {
    Basic = 0,
    Extended = 1,
    Expert = 2,
};
Q_ENUM_NS(EUsefulTypes)

} // namespace KktPrintingShared
