#pragma once

#include <QImage>
#include <QJsonObject>

namespace Printing {
struct DocPicture;
}

namespace Orbek {

// A picture printed dot by dot ("pixels": one byte a pixel, FFh dark), at
// most `maximumWidth` pixels wide (a wider one is scaled down, keeping its
// proportions). A picture that does not load prints as a blank line.
class PicturePrintItem
{
public:
    PicturePrintItem(const QImage& picture, int maximumWidth, int qtAlignment);
    // The element's picture, at most the element's width wide.
    explicit PicturePrintItem(const Printing::DocPicture& line);

    QJsonObject toJson() const;

private:
    QImage m_picture;
    int m_alignment;
    int m_maximumWidth;
};

} // namespace Orbek
