#pragma once

#include <QJsonObject>
#include <QString>

// Keeps secrets out of the flow log: the arguments of a flow with every
// secret value (passwords, tokens, PIN codes...) replaced by "***".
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
};
