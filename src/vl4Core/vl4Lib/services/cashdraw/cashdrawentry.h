#pragma once

#include <QString>

// One device that can open a cash drawer: "kkt" (a register) or "printer".
struct CashdrawEntry
{
    QString type;
    QString name;
    QString uuid;
};
