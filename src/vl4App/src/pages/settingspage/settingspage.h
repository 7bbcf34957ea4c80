#pragma once

#include "devicesearch/devicesearchmodel.h"
#include "pages/ipage.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QSettings>
#include <QString>
#include <QTranslator>

// The appearance and language settings: the offered colour themes and
// interface languages, the stored choice, the translation loaded into the
// application and the request to retranslate the screens.
class SettingsPage : public IPage
{
    Q_OBJECT
    Q_PROPERTY(QString currentTheme READ currentTheme NOTIFY currentThemeChanged)
    Q_PROPERTY(QJsonArray themeModel READ themeModel NOTIFY themeModelChanged)
    Q_PROPERTY(QJsonArray langModel READ langModel NOTIFY langModelChanged)
    Q_PROPERTY(QJsonObject currentLang READ currentLang NOTIFY currentLangChanged)
    Q_PROPERTY(DeviceSearchModel* deviceSearchModel READ deviceSearchModel CONSTANT)
public:
    static constexpr const char* ThemeKey = "theme";
    static constexpr const char* LangKey = "lang";
    static constexpr const char* DefaultTheme = "dark";
    // The language of the source texts; it needs no translation file.
    static constexpr const char* SourceLang = "ru_RU";

    explicit SettingsPage(AppEnv* env, QObject* parent = nullptr);
    ~SettingsPage() override;

    QString currentTheme() const { return m_currentTheme; }
    QJsonArray themeModel() const { return m_themeModel; }
    QJsonArray langModel() const { return m_langModel; }
    QJsonObject currentLang() const { return m_currentLang; }
    // The devices found by the device search panel.
    DeviceSearchModel* deviceSearchModel() { return &m_deviceSearch; }
    // The translator's file was loaded (false for the source language).
    bool isTranslationLoaded() const { return !m_translator.isEmpty(); }

    // The offered language codes and theme names.
    bool isOfferedLang(const QString& lang) const;
    bool isOfferedTheme(const QString& theme) const;

public slots:
    // Takes an offered theme ("light", "dark"); anything else is refused.
    void setTheme(QString theme);
    // Takes an offered language code ("ru_RU", "en_US"); anything else is refused.
    void setLang(QString lang);

    // The device search panel's switch.
    void startDeviceSearch();
    void stopDeviceSearch();

    void enabled() override;
    void disabled() override;

signals:
    void currentThemeChanged();
    void themeModelChanged();
    void langModelChanged();
    void currentLangChanged();
    void retranslateUI();

private:
    QJsonObject langEntry(const QString& lang) const;
    void loadTranslation(const QString& lang);
    // The theme list in the language in use.
    void nameThemes();

    QString m_currentTheme;
    QJsonArray m_themeModel;
    QJsonArray m_langModel;
    QJsonObject m_currentLang;
    QSettings m_settings;
    QTranslator m_translator;
    DeviceSearchModel m_deviceSearch;
};
