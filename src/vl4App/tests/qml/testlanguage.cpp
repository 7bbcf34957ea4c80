/*
 * Installs or removes one translator, then switches the engine's language and has its texts read
 * again.
 */
#include "testlanguage.h"

#include <QCoreApplication>
#include <QQmlEngine>

TestLanguage::TestLanguage(QQmlEngine* engine)
    : QObject(engine),
      m_engine(engine)
{
}

bool TestLanguage::setEnglish(bool english)
{
    if (english && !m_installed) {
        // The translation is loaded once and kept. A failed load returns before the engine's
        // language is touched.
        if (m_english.isEmpty() && !m_english.load(QStringLiteral(":/i18n/en_US.qm")))
            return false;
        m_installed = QCoreApplication::installTranslator(&m_english);
    } else if (!english && m_installed) {
        QCoreApplication::removeTranslator(&m_english);
        m_installed = false;
    }
    m_engine->setUiLanguage(english ? QStringLiteral("en_US") : QStringLiteral("ru_RU"));
    m_engine->retranslate();
    return m_installed == english;
}
