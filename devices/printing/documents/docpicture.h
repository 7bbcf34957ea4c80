#pragma once

#include "devices/printing/documents/docelement.h"

#include <QByteArray>
#include <Qt>

namespace Printing {

// A picture given as the UTF-8 text of an image data URL.
struct DocPicture : DocElement
{
    DocPicture(const QByteArray& dataUrl = {}, int pictureWidth = 0, int pictureHeight = 0,
               int pictureAlignment = Qt::AlignLeft)
        : DocElement(Picture), data(dataUrl), width(pictureWidth), height(pictureHeight), alignment(pictureAlignment)
    {
    }

    QByteArray data;
    int width;
    int height;
    int alignment;
};

} // namespace Printing
