#pragma once

#include <QObject>
#include <QTranslator>

class QQmlEngine;

// Switches the screens under test between Russian (the source language) and
// the program's English translation, and the engine's interface language
// with them, as the language setting does.
class TestLanguage : public QObject
{
    Q_OBJECT
public:
    explicit TestLanguage(QQmlEngine* engine);

    // True when the English translation was loaded and installed.
    Q_INVOKABLE bool setEnglish(bool english);

private:
    QQmlEngine* m_engine;
    QTranslator m_english;
    bool m_installed = false;
};
