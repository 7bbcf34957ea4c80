#pragma once

#include <QJsonObject>
#include <QString>

namespace Printing {
struct DocText;
}

namespace Orbek {

// A printed line of text of a non-fiscal document or a receipt's extra lines:
// its alignment (Qt flags), wrapping (0 none, 1 by characters, 2 by words),
// font 0 and size.
class TextPrintItem
{
public:
    enum Wrap { NoWrap = 0, WrapChars = 1, WrapWords = 2 };

    TextPrintItem(bool doubleWidth, bool doubleHeight);
    explicit TextPrintItem(const Printing::DocText& line);

    void setText(const QString& text) { m_text = text; }
    void setAlignment(int qtAlignment) { m_alignment = qtAlignment; }
    void setWrap(int wrap) { m_wrap = wrap; }

    QJsonObject toJson() const;

private:
    int m_alignment = 1;
    int m_wrap = NoWrap;
    int m_font = 0;
    QString m_text;
    bool m_doubleWidth = false;
    bool m_doubleHeight = false;
};

} // namespace Orbek
