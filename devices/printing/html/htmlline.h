#pragma once

#include "devices/printing/html/htmlelement.h"

namespace Printing {

// A separator rule.
class HtmlLine : public HtmlElement
{
public:
    QString toHtml() const override;
};

} // namespace Printing
