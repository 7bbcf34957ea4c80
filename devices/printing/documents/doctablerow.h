#pragma once

#include <QList>
#include <QString>

namespace Printing {

// A table row: its name and value, and the rows printed after it one level
// deeper.
struct DocTableRow
{
    QString name;
    QString value;
    QList<DocTableRow> children;
    bool bold = false;
    bool big = false;
};

} // namespace Printing
