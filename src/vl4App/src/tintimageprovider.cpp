/*
 * Answers picture requests whose id holds a colour and a resource address. requestImage() splits
 * and checks the id, reads the resource at the wanted size and hands the result to tinted(), which
 * blends the colour in. Scaling comes before blending, so only the pixels that are returned get
 * processed. No state is kept between requests.
 */
#include "tintimageprovider.h"

#include <QDebug>
#include <QImageReader>
#include <QUrl>

namespace {

// "qrc:/x" and ":/x" name the resource ":/x"; nothing else is read.
QString resourcePath(const QString& address)
{
    // Dropping three characters keeps the colon: "qrc:/a.svg" becomes ":/a.svg".
    if (address.startsWith(QLatin1String("qrc:/")))
        return address.mid(3);
    if (address.startsWith(QLatin1String(":/")))
        return address;
    return {};
}

} // namespace

TintImageProvider::TintImageProvider() : QQuickImageProvider(QQuickImageProvider::Image) {}

QImage TintImageProvider::tinted(const QImage& picture, const QColor& color)
{
    // In the premultiplied format no channel may exceed the pixel's alpha, which is why the tint
    // is scaled by that alpha below. The caller's picture is not changed, as QImage detaches on
    // write.
    QImage out = picture.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const int weight = color.alpha();
    const int keep = 255 - weight;
    const int red = color.red(), green = color.green(), blue = color.blue();
    for (int y = 0; y < out.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < out.width(); ++x) {
            const QRgb p = line[x];
            // For a half-covered black pixel (alpha 128) and a tint with red 255, the scaled red
            // is 128. A tint alpha of 255 gives red 128, and one of 51 gives 128 * 51 / 255 = 25;
            // the pixel's alpha stays 128.
            const int a = qAlpha(p);
            // The colour with the pixel's coverage (premultiplied), mixed
            // into the pixel by the colour's alpha.
            const int r = (qRed(p) * keep + (red * a / 255) * weight) / 255;
            const int g = (qGreen(p) * keep + (green * a / 255) * weight) / 255;
            const int b = (qBlue(p) * keep + (blue * a / 255) * weight) / 255;
            line[x] = qRgba(r, g, b, a);
        }
    }
    return out;
}

QImage TintImageProvider::requestImage(const QString& id, QSize* size, const QSize& requestedSize)
{
    const qsizetype slash = id.indexOf(QLatin1Char('/'));
    const QColor color(QLatin1Char('#') + id.left(slash));
    // Only the first slash separates the parts. Without one, the address stays empty and the
    // request is refused below.
    const QString address = slash < 0 ? QString() : QUrl::fromPercentEncoding(id.mid(slash + 1).toUtf8());
    const QString path = resourcePath(address);
    if (slash < 0 || !color.isValid() || path.isEmpty()) {
        qWarning("[UI] op=tint status=error msg=expected a colour and a resource address id=%s", qUtf8Printable(id));
        return {};
    }
    QImageReader reader(path);
    // A size asked for in one dimension keeps the picture's proportions.
    QSize wanted = requestedSize;
    const QSize natural = reader.size();
    // A 40x20 picture asked for at width 10 gets height 20 * 10 / 40 = 5. The minimum of 1 keeps a
    // very flat picture from rounding to 0, which would skip the scaling. If the reader cannot
    // tell the size, a request with one dimension is read unscaled.
    if (natural.width() > 0 && natural.height() > 0) {
        if (wanted.width() > 0 && wanted.height() <= 0)
            wanted.setHeight(qMax(1, natural.height() * wanted.width() / natural.width()));
        else if (wanted.height() > 0 && wanted.width() <= 0)
            wanted.setWidth(qMax(1, natural.width() * wanted.height() / natural.height()));
    }
    if (wanted.width() > 0 && wanted.height() > 0)
        reader.setScaledSize(wanted);
    const QImage picture = reader.read();
    if (picture.isNull()) {
        qWarning("[UI] op=tint status=error msg=%s path=%s", qUtf8Printable(reader.errorString()), qUtf8Printable(path));
        return {};
    }
    if (size)
        *size = picture.size();
    return tinted(picture, color);
}
