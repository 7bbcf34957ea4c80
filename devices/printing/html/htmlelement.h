#pragma once

#include <QString>

namespace Printing {

// One document element in the HTML form of a document.
class HtmlElement
{
public:
    virtual ~HtmlElement() = default;
    virtual QString toHtml() const = 0;

    // "left", "right", "center" or empty.
    QString align;

    // The HTML alignment name of a Qt alignment value (1, 2, 132).
    static QString alignName(int alignment);
};

} // namespace Printing
