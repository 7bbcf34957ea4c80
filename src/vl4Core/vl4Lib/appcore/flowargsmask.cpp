#include "appcore/flowargsmask.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QStringList>

namespace {

// The secrets table. Keys are compared in lower case with "_" and "-"
// removed ("api_token" -> "apitoken").
struct SecretKeys
{
    // A key containing one of these is a secret in every flow.
    QStringList containedEverywhere;
    // A key equal to one of these is a secret in every flow.
    QStringList exactEverywhere;
    // Flows that carry sign-in credentials: a key prefix or an exact flow key.
    QStringList authFlowPrefixes;
    QStringList authFlows;
    // In those flows, a key containing one of these is a secret as well.
    QStringList containedInAuthFlows;
};

const SecretKeys& secretKeys()
{
    static const SecretKeys table{
        {QStringLiteral("password"), QStringLiteral("passwd"), QStringLiteral("token"), QStringLiteral("secret"),
         QStringLiteral("apikey"), QStringLiteral("privatekey")},
        {QStringLiteral("pass"), QStringLiteral("pin"), QStringLiteral("pincode")},
        {QStringLiteral("auth_")},
        {QStringLiteral("init_user_flow")},
        {QStringLiteral("code"), QStringLiteral("pin"), QStringLiteral("pass")},
    };
    return table;
}

QString normalisedKey(const QString& key)
{
    QString result = key.toLower();
    result.remove(QLatin1Char('_'));
    result.remove(QLatin1Char('-'));
    return result;
}

bool containsAny(const QString& text, const QStringList& parts)
{
    for (const QString& part : parts) {
        if (text.contains(part))
            return true;
    }
    return false;
}

bool isAuthFlow(const QString& flowName)
{
    const SecretKeys& table = secretKeys();
    if (table.authFlows.contains(flowName))
        return true;
    for (const QString& prefix : table.authFlowPrefixes) {
        if (flowName.startsWith(prefix))
            return true;
    }
    return false;
}

const QString maskText = QStringLiteral("***");

QJsonValue maskValue(const QString& flowName, const QJsonValue& value);

QJsonObject maskObject(const QString& flowName, const QJsonObject& object)
{
    QJsonObject result;
    for (auto it = object.begin(); it != object.end(); ++it) {
        if (FlowArgsMask::isSecretKey(flowName, it.key()))
            result.insert(it.key(), maskText);
        else
            result.insert(it.key(), maskValue(flowName, it.value()));
    }
    return result;
}

QJsonValue maskValue(const QString& flowName, const QJsonValue& value)
{
    if (value.isObject())
        return maskObject(flowName, value.toObject());
    if (value.isArray()) {
        QJsonArray array;
        for (const QJsonValue& item : value.toArray())
            array.append(maskValue(flowName, item));
        return array;
    }
    return value;
}

} // namespace

bool FlowArgsMask::isSecretKey(const QString& flowName, const QString& key)
{
    const SecretKeys& table = secretKeys();
    const QString normal = normalisedKey(key);
    if (table.exactEverywhere.contains(normal) || containsAny(normal, table.containedEverywhere))
        return true;
    return isAuthFlow(flowName) && containsAny(normal, table.containedInAuthFlows);
}

QJsonObject FlowArgsMask::masked(const QString& flowName, const QJsonObject& args)
{
    return maskObject(flowName, args);
}

QString FlowArgsMask::logText(const QString& flowName, const QJsonObject& args)
{
    QByteArray json = QJsonDocument(masked(flowName, args)).toJson(QJsonDocument::Compact);
    if (json.size() > MaxLogBytes)
        json.truncate(MaxLogBytes);
    return QString::fromUtf8(json);
}
