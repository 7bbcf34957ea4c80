#pragma once

#include "devices/printing/documents/docelement.h"
#include "devices/printing/documents/doctablerow.h"

namespace Printing {

// A table: style 1 prints each row's name and value on one line padded
// apart; any other style prints the name, then the value right-aligned on a
// line of its own.
struct DocTable : DocElement
{
    explicit DocTable(int tableStyle = 0, const QList<DocTableRow>& tableRows = {})
        : DocElement(Table), style(tableStyle), rows(tableRows)
    {
    }

    int style;
    QList<DocTableRow> rows;
};

} // namespace Printing
