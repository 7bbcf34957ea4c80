#include "appfont.h"

#include <QFont>
#include <QFontDatabase>
#include <QGuiApplication>

namespace AppFont {

QString apply()
{
    const int id = QFontDatabase::addApplicationFont(QStringLiteral(":/fonts/Onest/Onest.ttf"));
    const QStringList families = id >= 0 ? QFontDatabase::applicationFontFamilies(id) : QStringList();
    if (families.isEmpty())
        return QGuiApplication::font().family();
    QFont font = QGuiApplication::font();
    font.setFamilies({families.first()});
    QGuiApplication::setFont(font);
    return families.first();
}

} // namespace AppFont
