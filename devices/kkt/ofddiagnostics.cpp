/*
 * Flattens the "errors", "status" and "warnings" sections of an exchange answer into one object.
 * Every value goes through the copy lambda unchanged, with no check of its type.
 */
#include "devices/kkt/ofddiagnostics.h"

namespace Kkt {

QJsonObject ofdDiagnosticsOf(const QJsonObject& root)
{
    QJsonObject result;
    const auto copy = [&result](const QJsonObject& from, const char* key, const char* as = nullptr) {
        // A missing key must be passed as an explicit null: value() would return Undefined, and
        // inserting that removes the key instead of writing it.
        result.insert(QLatin1String(as ? as : key), from.contains(QLatin1String(key)) ? from.value(QLatin1String(key)) : QJsonValue());
    };
    if (root.contains(QStringLiteral("errors"))) {
        const QJsonObject errors = root.value(QStringLiteral("errors")).toObject();
        copy(errors, "documentNumber");
        copy(errors, "fnCommandCode");
        copy(errors, "lastSuccessConnectionDateTime");
        // The three groups share the keys "code" and "description", so without new names the last
        // would overwrite the others. A network group of {"code": 5} gives networkCode 5 and
        // networkDescription null.
        const char* groups[][3] = {{"fn", "fnCode", "fnDescription"},
                                   {"network", "networkCode", "networkDescription"},
                                   {"ofd", "ofdCode", "ofdDescription"}};
        for (const auto& group : groups) {
            const QJsonObject object = errors.value(QLatin1String(group[0])).toObject();
            copy(object, "code", group[1]);
            copy(object, "description", group[2]);
        }
    }
    if (root.contains(QStringLiteral("status"))) {
        const QJsonObject status = root.value(QStringLiteral("status")).toObject();
        for (const char* key : {"lastSuccessKeysUpdate", "notSentCount", "notSentFirstDocDateTime", "notSentFirstDocNumber"})
            copy(status, key);
    }
    if (root.contains(QStringLiteral("warnings")))
        copy(root.value(QStringLiteral("warnings")).toObject(), "dataForSendIsEmpty");
    return result;
}

} // namespace Kkt
