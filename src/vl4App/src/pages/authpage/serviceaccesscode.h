#pragma once

#include <QDate>
#include <QString>

// The four-digit access code of the service menu, derived from the date on
// which it is typed and a seed kept in the application settings under
// "serviceMenu/seed" (a built-in default when unset), so that a site can
// change it. The code is never logged or shown.
class ServiceAccessCode
{
public:
    static constexpr int DefaultSeed = 4217;

    // The code for `date` with the stored seed.
    static QString forDate(const QDate& date);
    // The code for `date` with a given seed.
    static QString forDate(const QDate& date, int seed);
    // Compares the typed text with the code of `date` in constant time.
    static bool matches(const QString& typed, const QDate& date);
};
