#include "config/termianlconfig.h"

#include "config/configreader.h"

TermianlConfig::TermianlConfig(const QJsonObject& stored)
{
    const ConfigReader read(stored);
    user_id = read.integer(QStringLiteral("user_id"), -1);
    point_id = read.integer(QStringLiteral("point_id"), -1);
    point_uuid = read.text(QStringLiteral("point_uuid"));
    terminalName = read.text(QStringLiteral("name"));
    is_master = read.boolean(QStringLiteral("is_master"), true);
    theme = read.text(QStringLiteral("theme"), QStringLiteral("dark"));
    lang = read.text(QStringLiteral("lang"));
    max_api_error = read.integer(QStringLiteral("max_api_error"), 10);
    check_online_timeout = read.integer(QStringLiteral("check_online_timeout"), 60000);
    is_group_receipt_item = read.boolean(QStringLiteral("is_group_receipt_item"), true);
    is_full_dump = read.boolean(QStringLiteral("is_full_dump"), false);
    is_winter_design = read.boolean(QStringLiteral("is_winter_design"), true);
    is_show_non_paid_orders = read.boolean(QStringLiteral("is_show_non_paid_orders"), false);
    departments = read.array(QStringLiteral("departmentsId"));
    is_packaged = read.boolean(QStringLiteral("is_packaged"), false);
    is_given = read.boolean(QStringLiteral("is_given"), false);
    is_show_progress = read.boolean(QStringLiteral("is_show_progress"), false);
}

TermianlConfig::TermianlConfig(const TermianlConfig& other)
    : IConfig(other),
      user_id(other.user_id),
      point_id(other.point_id),
      point_uuid(other.point_uuid),
      terminalName(other.terminalName),
      is_master(other.is_master),
      theme(other.theme),
      lang(other.lang),
      max_api_error(other.max_api_error),
      check_online_timeout(other.check_online_timeout),
      is_group_receipt_item(other.is_group_receipt_item),
      is_full_dump(other.is_full_dump),
      is_winter_design(other.is_winter_design),
      is_show_non_paid_orders(other.is_show_non_paid_orders),
      departments(other.departments),
      is_packaged(other.is_packaged),
      is_given(other.is_given),
      is_show_progress(other.is_show_progress),
      rotationDays(2)
{
}

QString TermianlConfig::name() const
{
    return QStringLiteral("terminal");
}

QJsonObject TermianlConfig::toJson() const
{
    return {
        {QStringLiteral("user_id"), user_id},
        {QStringLiteral("point_id"), point_id},
        {QStringLiteral("point_uuid"), point_uuid},
        {QStringLiteral("name"), terminalName},
        {QStringLiteral("is_master"), is_master},
        {QStringLiteral("theme"), theme},
        {QStringLiteral("lang"), lang},
        {QStringLiteral("max_api_error"), max_api_error},
        {QStringLiteral("check_online_timeout"), check_online_timeout},
        {QStringLiteral("is_group_receipt_item"), is_group_receipt_item},
        {QStringLiteral("is_full_dump"), is_full_dump},
        {QStringLiteral("is_show_non_paid_orders"), is_show_non_paid_orders},
        {QStringLiteral("departments"), departments},
        {QStringLiteral("is_packaged"), is_packaged},
        {QStringLiteral("is_given"), is_given},
        {QStringLiteral("is_winter_design"), is_winter_design},
        {QStringLiteral("is_show_progress"), is_show_progress},
    };
}
