#pragma once

#include <QColor>
#include <QImage>
#include <QQuickImageProvider>
#include <QSize>
#include <QString>

// Icon tints as pictures, for the renderer that draws no shader effects:
// "image://tint/<colour>/<address>" is the picture at <address> (a resource,
// "qrc:/..." percent-encoded) with every pixel's colour blended towards
// <colour> ("rrggbb" or "aarrggbb", no '#') by the colour's own alpha, its
// shape kept: what the tint effect draws. Any other address gives an empty
// picture and a log line.
class TintImageProvider : public QQuickImageProvider
{
public:
    TintImageProvider();

    QImage requestImage(const QString& id, QSize* size, const QSize& requestedSize) override;

    // The blending itself, on any picture.
    static QImage tinted(const QImage& picture, const QColor& color);
};
