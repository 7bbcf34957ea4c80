#pragma once

#include <QCoreApplication>
#include <QString>
#include <QTranslator>

// An interface language of its own for a scope: every text of every context
// reads "EN:<source>", as a language chosen after the settings trees were
// built. Removed again when the scope ends.
class ScopedMarkedLanguage : public QTranslator
{
public:
    ScopedMarkedLanguage() { QCoreApplication::installTranslator(this); }
    ~ScopedMarkedLanguage() override { QCoreApplication::removeTranslator(this); }
    ScopedMarkedLanguage(const ScopedMarkedLanguage&) = delete;
    ScopedMarkedLanguage& operator=(const ScopedMarkedLanguage&) = delete;

    bool isEmpty() const override { return false; }
    QString translate(const char*, const char* source, const char* = nullptr, int = -1) const override
    {
        return QStringLiteral("EN:") + QString::fromUtf8(source);
    }
};
