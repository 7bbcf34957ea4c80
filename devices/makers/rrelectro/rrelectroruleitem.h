#pragma once

#include <QJsonObject>
#include <QString>

namespace RRElectro {

// A whole printed line of one repeated character: 64 characters wide, 32 in
// double width; blanks until filled.
class RuleItem
{
public:
    RuleItem(bool doubleWidth, bool doubleHeight);

    void fill(QChar character) { m_text.fill(character); }
    QJsonObject toJson() const;

private:
    QString m_text;
    bool m_doubleWidth;
    bool m_doubleHeight;
};

} // namespace RRElectro
