#pragma once

#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

// One fiscal document as a register counterpart under tools/ lists it (the
// Kassatka stand-in, the Mitsu, rvk10 and oxdrvjson emulators, control command
// "documents"): its fiscal document number, its type ("sell", "sellReturn",
// "sellCorrection", "sellReturnCorrection", "openShift", "closeShift",
// "cashIn", "cashOut", "other"), its total in kopecks (0 for other than
// receipts and cash documents), its fiscal sign as the register prints it ("" where
// it has none), its shift and its receipt number in the shift (0 for other
// documents).
struct CounterpartDocument
{
    qint64 number = 0;
    QString type;
    qint64 total = 0;
    QString sign;
    qint64 shift = 0;
    qint64 receipt = 0;

    bool operator==(const CounterpartDocument&) const = default;
};

// The documents of the answer lines of "documents" (one "DOC <json>" a
// document, oldest first, then "COUNT <n>"; the control's closing "OK" already
// taken off). *ok is false, and the list empty, when the lines are not that:
// an "ERR" line, no count line, a count that differs from the lines, a DOC
// line that is not an object with the six keys of their JSON types.
inline QList<CounterpartDocument> counterpartDocuments(const QStringList& lines, bool* ok = nullptr)
{
    QList<CounterpartDocument> documents;
    bool good = !lines.isEmpty() && lines.last() == QStringLiteral("COUNT %1").arg(lines.size() - 1);
    for (qsizetype i = 0; good && i + 1 < lines.size(); ++i) {
        const QString& line = lines[i];
        const QJsonObject o = QJsonDocument::fromJson(line.mid(4).toUtf8()).object();
        const auto whole = [&](const char* key) { return o.value(QLatin1String(key)).isDouble(); };
        good = line.startsWith(QLatin1String("DOC {")) && whole("number") && whole("total") && whole("shift")
               && whole("receipt") && o.value(QLatin1String("type")).isString() && o.value(QLatin1String("sign")).isString();
        if (good)
            documents.append({qint64(o.value(QLatin1String("number")).toDouble()), o.value(QLatin1String("type")).toString(),
                              qint64(o.value(QLatin1String("total")).toDouble()), o.value(QLatin1String("sign")).toString(),
                              qint64(o.value(QLatin1String("shift")).toDouble()),
                              qint64(o.value(QLatin1String("receipt")).toDouble())});
    }
    if (ok)
        *ok = good;
    return good ? documents : QList<CounterpartDocument>{};
}
