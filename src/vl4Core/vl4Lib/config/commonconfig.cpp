#include "config/commonconfig.h"

#include "config/configreader.h"
#include "config/deploymentdefaults.h"

CommonConfig::CommonConfig() : support_phone(DeploymentDefaults::supportPhone()) {}

CommonConfig::CommonConfig(const QJsonObject& stored)
{
    const ConfigReader read(stored);
    available_phone_countries = read.arrayText(QStringLiteral("available_phone_countries"));
    client_id = read.integer(QStringLiteral("client_id"), -1);
    domain_id = read.integer(QStringLiteral("domain_id"), -1);
    partner_email = read.text(QStringLiteral("partner_email"));
    partner_name = read.text(QStringLiteral("partner_name"));
    partner_phone = read.text(QStringLiteral("partner_phone"));
    receipt_image_base64 = read.text(QStringLiteral("receipt_image_base64"));
    support_phone = read.text(QStringLiteral("support_phone"), DeploymentDefaults::supportPhone());
    logo = read.text(QStringLiteral("logo"));
    date_closing_financial_transactions = read.dateText(QStringLiteral("date_closing_financial_transactions"));
    currency_code = read.text(QStringLiteral("currency_code"));
    currency_name = read.text(QStringLiteral("currency_name"));
    currency_symbol = read.text(QStringLiteral("currency_symbol"));
    currency_digits = read.integerText(QStringLiteral("currency_digits"));
}

QString CommonConfig::name() const
{
    return QStringLiteral("common");
}

QJsonObject CommonConfig::toJson() const
{
    return {
        {QStringLiteral("client_id"), client_id},
        {QStringLiteral("domain_id"), domain_id},
        {QStringLiteral("partner_email"), partner_email},
        {QStringLiteral("partner_name"), partner_name},
        {QStringLiteral("partner_phone"), partner_phone},
        {QStringLiteral("receipt_image_base64"), receipt_image_base64},
        {QStringLiteral("support_phone"), support_phone},
        {QStringLiteral("date_closing_financial_transactions"), date_closing_financial_transactions},
        {QStringLiteral("logo"), logo},
        {QStringLiteral("available_phone_countries"), available_phone_countries},
        {QStringLiteral("currency_code"), currency_code},
        {QStringLiteral("currency_name"), currency_name},
        {QStringLiteral("currency_symbol"), currency_symbol},
        {QStringLiteral("currency_digits"), currency_digits},
    };
}
