#pragma once

#include "devices/printing/html/htmlelement.h"

namespace Printing {

// A picture from an image data URL, in a paragraph of its own.
class HtmlImage : public HtmlElement
{
public:
    QString toHtml() const override;

    QString src;
    int width = 0;
    int height = 0;
};

} // namespace Printing
