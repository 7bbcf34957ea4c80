#pragma once

#include "devices/printing/html/htmlelement.h"

namespace Printing {

// A line of text: <tag style='...'>text</tag>. The text is markup-escaped;
// its line breaks become non-breaking spaces, and an empty text is one
// non-breaking space (a blank line).
class HtmlText : public HtmlElement
{
public:
    QString toHtml() const override;

    int fontWeight = 400;
    int fontSizePercent = 100;
    QString text;
    QString tag = QStringLiteral("div");
};

} // namespace Printing
