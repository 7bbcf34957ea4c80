#pragma once

#include "devices/printing/documents/doctablerow.h"
#include "devices/printing/html/htmlelement.h"

namespace Printing {

// A table: every row depth first, children indented 16 pixels per level.
class HtmlTable : public HtmlElement
{
public:
    QString toHtml() const override;

    int style = 0;
    QList<DocTableRow> rows;

private:
    static void appendRows(const QList<DocTableRow>& rows, int depth, QString& out);
};

} // namespace Printing
