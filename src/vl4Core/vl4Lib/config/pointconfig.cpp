#include "config/pointconfig.h"

#include "config/configreader.h"

PointConfig::PointConfig() = default;

PointConfig::PointConfig(const QJsonObject& stored)
{
    const ConfigReader read(stored);
    id = read.integer(QStringLiteral("id"), -1);
    pointName = read.text(QStringLiteral("name"));
    address = read.text(QStringLiteral("address"));
    timezone = read.text(QStringLiteral("timezone"));
    receiptImageBase64 = read.text(QStringLiteral("receipt_image_base64"));
    check_markcode_mode = read.text(QStringLiteral("check_markcode_mode"), DefaultCheckMarkcodeMode);
    type_numbering_orders = read.text(QStringLiteral("type_numbering_orders"),
                                      TypeNumberingOrders::NUMBERING_SHIFT_WITHOUT_DELETED);
    is_module_tables = read.boolean(QStringLiteral("is_module_tables"), false);
    is_send_to_work = read.boolean(QStringLiteral("is_send_to_work"), false);
    is_module_finance = read.boolean(QStringLiteral("is_module_finance"), false);
    is_skip_markcode = read.boolean(QStringLiteral("is_skip_markcode"), false);
    is_module_screens = read.boolean(QStringLiteral("is_module_screens"), false);
    is_print_order_number_on_fiscal = read.boolean(QStringLiteral("is_print_order_number_on_fiscal"), false);
    markcode_online_is_test = read.boolean(QStringLiteral("markcode_online_is_test"), false);
    markcode_online_timeout = read.integer(QStringLiteral("markcode_online_timeout"), 1500);
    is_module_waiter = read.boolean(QStringLiteral("is_module_waiter"), false);
    payment_schema = read.text(QStringLiteral("payment_schema"), DefaultPaymentSchema);
}

QString PointConfig::name() const
{
    return QStringLiteral("point");
}

QJsonObject PointConfig::toJson() const
{
    return {
        {QStringLiteral("id"), id},
        {QStringLiteral("name"), pointName},
        {QStringLiteral("address"), address},
        {QStringLiteral("timezone"), timezone},
        {QStringLiteral("is_module_tables"), is_module_tables},
        {QStringLiteral("is_send_to_work"), is_send_to_work},
        {QStringLiteral("receiptImageBase64"), receiptImageBase64},
        {QStringLiteral("check_markcode_mode"), check_markcode_mode},
        {QStringLiteral("is_module_finance"), is_module_finance},
        {QStringLiteral("is_skip_markcode"), is_skip_markcode},
        {QStringLiteral("is_module_screens"), is_module_screens},
        {QStringLiteral("markcode_online_is_test"), markcode_online_is_test},
        {QStringLiteral("markcode_online_timeout"), markcode_online_timeout},
        {QStringLiteral("payment_schema"), payment_schema},
        {QStringLiteral("is_print_order_number_on_fiscal"), is_print_order_number_on_fiscal},
        {QStringLiteral("is_module_waiter"), is_module_waiter},
        {QStringLiteral("type_numbering_orders"), type_numbering_orders},
    };
}
