#pragma once

#include <QChar>
#include <QJsonObject>
#include <QString>

namespace Orbek {

// A horizontal rule (or a blank line): a line of 64 characters, 32 in double
// width, not wrapped.
class LinePrintItem
{
public:
    LinePrintItem(bool doubleWidth, bool doubleHeight);

    void fill(QChar character) { m_text.fill(character); }
    QJsonObject toJson() const;

private:
    QString m_text;
    bool m_doubleWidth;
    bool m_doubleHeight;
};

} // namespace Orbek
