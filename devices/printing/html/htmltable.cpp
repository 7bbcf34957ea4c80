/*
 * Flattens a tree of rows into a two-column table by recursion, keeping the nesting only as left
 * padding of the name cell.
 */
#include "devices/printing/html/htmltable.h"

namespace Printing {

QString HtmlTable::toHtml() const
{
    QString body;
    appendRows(rows, 0, body);
    return QStringLiteral("<table width=\"100%\" cellspacing=\"0\" cellpadding=\"2\" style=\"color:black;\">%1</table>")
        .arg(body);
}

void HtmlTable::appendRows(const QList<DocTableRow>& rows, int depth, QString& out)
{
    for (const DocTableRow& row : rows) {
        // Built afresh for each row, so bold and big do not pass down to the children.
        QString rowStyle = QStringLiteral("color:black;");
        if (row.bold)
            rowStyle += QStringLiteral("font-weight:700;");
        if (row.big)
            rowStyle += QStringLiteral("font-size:200%;");
        // %1 is used by both cells. At depth 2 the name is padded by 32px.
        out += QStringLiteral("<tr><td style=\"%1padding-left:%2px;text-align:left;\">%3</td>"
                              "<td style=\"%1text-align:right;\">%4</td></tr>")
                   .arg(rowStyle, QString::number(16 * depth), row.name.toHtmlEscaped(), row.value.toHtmlEscaped());
        appendRows(row.children, depth + 1, out);
    }
}

} // namespace Printing
