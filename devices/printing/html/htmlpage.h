#pragma once

#include "devices/printing/html/htmlelement.h"

#include <QString>

#include <memory>
#include <vector>

namespace Printing {

class AbstractPrintableDocument;

// The HTML page of a document, element by element. Texts are escaped before
// they enter the markup, and pictures are taken only from image data URLs,
// so that no document text can pull in a local file or a remote image.
class HtmlPage
{
public:
    explicit HtmlPage(const AbstractPrintableDocument& document);
    QString toHtml() const;

private:
    std::vector<std::unique_ptr<HtmlElement>> m_elements;
};

} // namespace Printing
