#pragma once

#include <QJsonObject>
#include <QString>

// Keeps secrets out of the logs: the arguments of a flow with every secret
// value (passwords, tokens, PIN codes...) replaced by "***", and the same rule
// applied to a free log text.
class FlowArgsMask
{
public:
    static constexpr qsizetype MaxLogBytes = 1024;

    // The arguments with secret values masked, at any depth.
    static QJsonObject masked(const QString& flowName, const QJsonObject& args);

    // The text of the flow start line: the masked arguments as compact JSON,
    // cut to their first MaxLogBytes bytes of UTF-8 and read back as UTF-8.
    static QString logText(const QString& flowName, const QJsonObject& args);

    // Whether the value under the key is a secret in the arguments of the flow.
    static bool isSecretKey(const QString& flowName, const QString& key);

    // A log text with every secret masked: the value of each key/value pair
    // whose key is a secret in every flow (JSON members "key": value, and
    // key=value or key: value pairs, quoted or not) and the token after
    // "Bearer". A text that spells none of the secret words is returned as it
    // is, after one quick pass over its characters.
    static QString maskedText(const QString& text);
};
