#include "pages/settingspage/settingspage.h"

#include "utils/logmessage.h"

#include <QCoreApplication>
#include <QLocale>

namespace {

QString action(const QJsonValue& entry)
{
    return entry.toObject().value(QLatin1String("action")).toString();
}

} // namespace

SettingsPage::SettingsPage(AppEnv* env, QObject* parent) : IPage(env, parent)
{
    QCoreApplication::installTranslator(&m_translator);

    m_langModel = QJsonArray{
        QJsonObject{{QStringLiteral("name"), QStringLiteral("Русский")}, {QStringLiteral("action"), QStringLiteral("ru_RU")}},
        QJsonObject{{QStringLiteral("name"), QStringLiteral("English")}, {QStringLiteral("action"), QStringLiteral("en_US")}},
    };
    const QString storedLang = m_settings.value(QLatin1String(LangKey), QLocale().name()).toString();
    const QString lang = isOfferedLang(storedLang) ? storedLang : QString::fromLatin1(SourceLang);
    loadTranslation(lang);
    m_currentLang = langEntry(lang);

    // Named once the language is loaded.
    nameThemes();
    // A stored value that is not one of the offered themes (or not a text at
    // all) gives the default.
    const QString storedTheme = m_settings.value(QLatin1String(ThemeKey)).toString();
    m_currentTheme = isOfferedTheme(storedTheme) ? storedTheme : QString::fromLatin1(DefaultTheme);
}

void SettingsPage::nameThemes()
{
    m_themeModel = QJsonArray{
        QJsonObject{{QStringLiteral("name"), tr("Светлая")}, {QStringLiteral("action"), QStringLiteral("light")}},
        QJsonObject{{QStringLiteral("name"), tr("Темная")}, {QStringLiteral("action"), QStringLiteral("dark")}},
    };
    emit themeModelChanged();
}

SettingsPage::~SettingsPage()
{
    // The core goes with the application object: by then the application
    // has let every translator go, and asking it again only warns.
    if (QCoreApplication::instance())
        QCoreApplication::removeTranslator(&m_translator);
}

bool SettingsPage::isOfferedLang(const QString& lang) const
{
    return !langEntry(lang).isEmpty();
}

bool SettingsPage::isOfferedTheme(const QString& theme) const
{
    for (const QJsonValue& entry : m_themeModel) {
        if (action(entry) == theme)
            return true;
    }
    return false;
}

QJsonObject SettingsPage::langEntry(const QString& lang) const
{
    for (const QJsonValue& entry : m_langModel) {
        if (action(entry) == lang)
            return entry.toObject();
    }
    return QJsonObject();
}

void SettingsPage::loadTranslation(const QString& lang)
{
    if (lang == QLatin1String(SourceLang)) {
        // An empty translator leaves the source texts.
        (void)m_translator.load(QString());
        return;
    }
    if (!m_translator.load(QStringLiteral(":/i18n/%1.qm").arg(lang)))
        VL_LOG_WARNING("[SETTINGS] op=load-translation status=error lang=", lang);
}

void SettingsPage::setTheme(QString theme)
{
    if (!isOfferedTheme(theme)) {
        VL_LOG_WARNING("[SETTINGS] op=set-theme status=error msg=unknown theme=", theme);
        return;
    }
    m_currentTheme = theme;
    m_settings.setValue(QLatin1String(ThemeKey), theme);
    emit currentThemeChanged();
}

void SettingsPage::setLang(QString lang)
{
    if (!isOfferedLang(lang)) {
        VL_LOG_WARNING("[SETTINGS] op=set-lang status=error msg=unknown lang=", lang);
        return;
    }
    m_currentLang = langEntry(lang);
    emit currentLangChanged();
    m_settings.setValue(QLatin1String(LangKey), lang);

    loadTranslation(lang);
    if (lang != QLatin1String(SourceLang)) {
        // Installing again puts it first and announces the change.
        QCoreApplication::installTranslator(&m_translator);
    } else {
        QCoreApplication::removeTranslator(&m_translator);
    }
    nameThemes();
    emit retranslateUI();
}

void SettingsPage::enabled() {}

void SettingsPage::disabled()
{
    // Leaving the settings ends a running device search.
    m_deviceSearch.stop();
}

void SettingsPage::startDeviceSearch()
{
    m_deviceSearch.start();
}

void SettingsPage::stopDeviceSearch()
{
    m_deviceSearch.stop();
}
