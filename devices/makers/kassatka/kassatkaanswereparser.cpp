#include "devices/makers/kassatka/kassatkaanswereparser.h"

#include <QDateTime>
#include <QJsonObject>

#include <cmath>

namespace {

int number(const QJsonObject& object, const char* name)
{
    return object.value(QLatin1String(name)).toInt();
}

// A JSON number or a text of digits as a 64-bit number; anything else (a
// fraction, a negative or a number beyond 64 bits among them) is 0.
qint64 sign(const QJsonValue& value)
{
    if (value.isDouble()) {
        const double number = value.toDouble();
        return number >= 0 && number < 9e18 && number == std::floor(number) ? qint64(number) : 0;
    }
    bool ok = false;
    const qint64 digits = value.toString().trimmed().toLongLong(&ok);
    return ok && digits >= 0 ? digits : 0;
}

} // namespace

QDateTime KassatkaAnswereParser::dateTime(const QJsonObject& date, const QJsonObject& time, Qt::TimeSpec spec)
{
    // Years since 2000; a count no calendar holds makes no date.
    const int year = number(date, "Year");
    return QDateTime(QDate(year >= 0 && year < 8000 ? 2000 + year : 0, number(date, "Month"), number(date, "Day")),
                     QTime(number(time, "Hour"), number(time, "Minute"), number(time, "Second")), spec);
}

Kkt::DocumentMarks KassatkaAnswereParser::marksOf(const QJsonObject& answer)
{
    if (answer.isEmpty())
        return {};
    return {Kkt::DocumentMarks::positive(answer.value(QStringLiteral("FiscalDocNumber"))),
            Kkt::DocumentMarks::positive(answer.value(QStringLiteral("FiscalSign"))) > 0};
}

KktFiscalResult KassatkaAnswereParser::parse(const QJsonObject& answer)
{
    const QJsonObject stamp = answer.value(QStringLiteral("Date")).toObject();
    // The register dates a document on its clock, which the terminal sets
    // from its own local clock: a wall-clock time without a zone, the
    // terminal's.
    const QDateTime at = dateTime(stamp.value(QStringLiteral("Date")).toObject(),
                                  stamp.value(QStringLiteral("Time")).toObject(), Qt::LocalTime);
    KktFiscalResult result;
    result.documentDateTime = at.isValid() ? at.toSecsSinceEpoch() : 0;
    result.documentNumber = number(answer, "FiscalDocNumber");
    result.documentSign = QString::number(sign(answer.value(QStringLiteral("FiscalSign"))));
    result.receiptNumber = 0;
    // The register counts in kopecks, the hundredths the result holds.
    result.total = std::round(answer.value(QStringLiteral("GrandTotal")).toDouble());
    result.shiftNumber = number(answer, "TurnNumber");
    return result;
}
