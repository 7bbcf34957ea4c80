#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QString>

namespace Orbek {

// A barcode or QR code: its content (UTF-8 text), the library's name of its
// symbology ("EAN13", "CODE128", "QR", ...), alignment (Qt flags) and bar
// height; drawn at scale 2 (a QR code at 10), without its text.
class BarcodePrintItem
{
public:
    BarcodePrintItem(const QByteArray& data, const QString& typeName, int qtAlignment, int height)
        : m_data(data), m_type(typeName), m_alignment(qtAlignment), m_height(height)
    {
    }

    QJsonObject toJson() const;

private:
    QByteArray m_data;
    QString m_type;
    int m_alignment;
    int m_height;
};

} // namespace Orbek
