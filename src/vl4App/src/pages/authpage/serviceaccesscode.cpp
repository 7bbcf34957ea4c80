#include "pages/authpage/serviceaccesscode.h"

#include <QSettings>

QString ServiceAccessCode::forDate(const QDate& date)
{
    bool ok = false;
    const int seed = QSettings().value(QStringLiteral("serviceMenu/seed"), DefaultSeed).toInt(&ok);
    return forDate(date, ok ? seed : DefaultSeed);
}

QString ServiceAccessCode::forDate(const QDate& date, int seed)
{
    // Day, month and year mixed with the seed into four digits.
    const qint64 mixed = qint64(date.day()) * 7919 + qint64(date.month()) * 104729 + qint64(date.year()) * 31
                         + qint64(seed) * 13;
    return QStringLiteral("%1").arg(int(mixed % 10000), 4, 10, QLatin1Char('0'));
}

bool ServiceAccessCode::matches(const QString& typed, const QDate& date)
{
    const QString expected = forDate(date);
    if (typed.size() != expected.size())
        return false;
    int difference = 0;
    for (qsizetype i = 0; i < expected.size(); ++i)
        difference |= typed.at(i).unicode() ^ expected.at(i).unicode();
    return difference == 0;
}
