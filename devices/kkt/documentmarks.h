#pragma once

#include <QJsonValue>
#include <QtGlobal>

namespace Kkt {

// What every answer of a register is looked at for on its way (the fiscal
// document it names, whether it carries the fiscal sign), read without the
// rest of the fiscal data (dates, totals) that the record needs.
struct DocumentMarks
{
    qint64 number = -1; // -1: none named
    bool hasSign = false;

    // A whole positive number of the value (a JSON number or a text of
    // digits), or -1.
    static qint64 positive(const QJsonValue& value);
};

} // namespace Kkt
