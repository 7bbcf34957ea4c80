#pragma once

#include "config/iconfig.h"

#include <QJsonObject>
#include <QString>

// Section "point": the point of sale, its modules, marking-code checks,
// payment schema and order numbering.
class PointConfig : public IConfig
{
public:
    // The values of type_numbering_orders.
    struct TypeNumberingOrders {
        static inline const QString NUMBERING_SHIFT_WITH_DELETED = QStringLiteral("shift_with_deleted");
        static inline const QString NUMBERING_SHIFT_WITHOUT_DELETED = QStringLiteral("shift_without_deleted");
        static inline const QString NUMBERING_POINT_WITH_DELETED = QStringLiteral("point_with_deleted");
        static inline const QString NUMBERING_POINT_WITHOUT_DELETED = QStringLiteral("point_without_deleted");
        static inline const QString NUMBERING_LOOP_100_WITH_DELETED = QStringLiteral("loop_100_with_deleted");
        static inline const QString NUMBERING_LOOP_100_WITHOUT_DELETED = QStringLiteral("loop_100_without_deleted");
    };

    static inline const QString DefaultCheckMarkcodeMode = QStringLiteral("basic");
    static inline const QString DefaultPaymentSchema = QStringLiteral("standard");

    // Holds the same values as a stored section without any key, so that order
    // numbering and the marking-code checks work before the first pull of the
    // section: check_markcode_mode "basic", type_numbering_orders
    // "shift_without_deleted", payment_schema "standard".
    PointConfig();
    explicit PointConfig(const QJsonObject& stored);
    PointConfig(const PointConfig&) = default;
    PointConfig& operator=(const PointConfig&) = default;

    QString name() const override;
    QJsonObject toJson() const override;

    int id = -1;
    // View and stored key "name" (the member cannot share its name with name()).
    QString pointName;
    QString address;
    QString timezone;
    // Stored under "receipt_image_base64".
    QString receiptImageBase64;
    QString check_markcode_mode = DefaultCheckMarkcodeMode;
    QString type_numbering_orders = TypeNumberingOrders::NUMBERING_SHIFT_WITHOUT_DELETED;
    bool is_module_tables = false;
    bool is_send_to_work = false;
    bool is_module_finance = false;
    bool is_skip_markcode = false;
    bool is_module_screens = false;
    bool is_print_order_number_on_fiscal = false;
    bool markcode_online_is_test = false;
    int markcode_online_timeout = 1500;
    bool is_module_waiter = false;
    QString payment_schema = DefaultPaymentSchema;
};
