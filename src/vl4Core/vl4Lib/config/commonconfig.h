#pragma once

#include "config/iconfig.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QString>

// Section "common": the account, its partner, the support contact and the
// currency.
class CommonConfig : public IConfig
{
public:
    CommonConfig();
    explicit CommonConfig(const QJsonObject& stored);
    CommonConfig(const CommonConfig&) = default;
    CommonConfig& operator=(const CommonConfig&) = default;

    QString name() const override;
    QJsonObject toJson() const override;

    // Stored as a text holding a JSON document; the array of that document.
    QJsonArray available_phone_countries;
    int client_id = -1;
    int domain_id = -1;
    QString partner_email;
    QString partner_name;
    QString partner_phone;
    QString receipt_image_base64;
    // Defaults to the deployment's support phone.
    QString support_phone;
    QString logo;
    // Stored as a "yyyy-MM-dd" text; Unix seconds of 00:00 local time, 0 when unset.
    qint64 date_closing_financial_transactions = 0;
    QString currency_code;
    QString currency_name;
    QString currency_symbol;
    // Stored as a text holding a base-10 integer.
    int currency_digits = 0;
};
