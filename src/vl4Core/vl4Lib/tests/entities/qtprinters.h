#pragma once

#include <QJsonDocument>
#include <QJsonObject>
#include <QString>

#include <ostream>

// Readable failure output for the Qt values the record tests compare.
inline void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}

inline void PrintTo(const QJsonObject& json, std::ostream* os)
{
    *os << QJsonDocument(json).toJson(QJsonDocument::Compact).toStdString();
}
