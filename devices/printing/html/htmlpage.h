#pragma once

#include "devices/printing/html/htmlelement.h"

#include <QString>

class QTextDocument;

#include <memory>
#include <vector>

namespace Printing {

class AbstractPrintableDocument;

// The HTML page of a document, element by element. Texts are escaped before
// they enter the markup, and pictures are taken only from image data URLs,
// so that no document text can pull in a local file or a remote image.
//
// Barcodes and QR codes are embedded as PNG data URLs; when the page is for
// a rich-text document of our own (`resources`), their images are handed to
// it directly instead, under names of their own, which draws the same page
// without encoding and decoding them.
class HtmlPage
{
public:
    explicit HtmlPage(const AbstractPrintableDocument& document, QTextDocument* resources = nullptr);
    QString toHtml() const;

private:
    std::vector<std::unique_ptr<HtmlElement>> m_elements;
};

} // namespace Printing
