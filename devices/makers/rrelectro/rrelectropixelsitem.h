#pragma once

#include <QImage>
#include <QJsonObject>

namespace Printing {
struct DocPicture;
}

namespace RRElectro {

// A picture printed dot by dot: one byte per pixel (FFh dark, 00h light), rows
// of at most 512 pixels (wider pictures are scaled down). A picture that does
// not load prints as a blank line.
class PixelsItem
{
public:
    static constexpr int MaxWidth = 512;

    // The line's data is a data URL ("data:image/png;base64,..."); without a
    // comma it names a picture file.
    explicit PixelsItem(const Printing::DocPicture& line);
    PixelsItem(const QImage& picture, int qtAlignment) : m_picture(picture), m_alignment(qtAlignment) {}

    QJsonObject toJson() const;

private:
    QImage m_picture;
    int m_alignment = 1;
};

} // namespace RRElectro
