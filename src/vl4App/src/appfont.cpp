#include "appfont.h"

#include <QDir>
#include <QFont>
#include <QFontDatabase>
#include <QGuiApplication>

namespace AppFont {

QString apply()
{
    // Every weight's file names the one family, each with its own weight; the
    // family is the one the Regular names.
    const QDir folder(QStringLiteral(":/fonts/Onest"));
    QString family;
    for (const QString& name : folder.entryList({QStringLiteral("*.ttf")}, QDir::Files, QDir::Name)) {
        const int id = QFontDatabase::addApplicationFont(folder.filePath(name));
        const QStringList families = id >= 0 ? QFontDatabase::applicationFontFamilies(id) : QStringList();
        if (name == QLatin1String("Onest.ttf") && !families.isEmpty())
            family = families.first();
    }
    if (family.isEmpty())
        return QGuiApplication::font().family();
    QFont font = QGuiApplication::font();
    font.setFamilies({family});
    QGuiApplication::setFont(font);
    return family;
}

} // namespace AppFont
