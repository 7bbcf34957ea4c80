#pragma once

#include "entities/gadgetrecord.h"
#include "entities/syncentityv2.h"

#include <QMetaType>
#include <QString>

// The fiscal register's answer for one fiscal document of a receipt or a manual
// receipt (table "receipt_fiscal"). Its types are camelCase, unlike the
// snake_case codes of ReceiptManual.
class ReceiptFiscal : public GadgetRecord<ReceiptFiscal, SyncEntityV2>
{
    Q_GADGET
    Q_PROPERTY(int id MEMBER id FINAL)
    Q_PROPERTY(QString receipt_uuid MEMBER receipt_uuid FINAL)
    Q_PROPERTY(QString receipt_manual_uuid MEMBER receipt_manual_uuid FINAL)
    Q_PROPERTY(QString type MEMBER type FINAL)
    Q_PROPERTY(int kkt_doc_number MEMBER kkt_doc_number STORED false FINAL)
    Q_PROPERTY(QString kkt_doc_sign MEMBER kkt_doc_sign FINAL)
    Q_PROPERTY(int kkt_receipt_number MEMBER kkt_receipt_number STORED false FINAL)
    Q_PROPERTY(qlonglong kkt_total MEMBER kkt_total STORED false FINAL)
    Q_PROPERTY(int kkt_shift_number MEMBER kkt_shift_number STORED false FINAL)

public:
    inline static const QString staticTableName = QStringLiteral("receipt_fiscal");
    inline static const QString TYPE_SELL = QStringLiteral("sell");
    inline static const QString TYPE_BUY = QStringLiteral("buy");
    inline static const QString TYPE_SELL_RETURN = QStringLiteral("sellReturn");
    inline static const QString TYPE_BUY_RETURN = QStringLiteral("buyReturn");
    inline static const QString TYPE_SELL_CORRECTION = QStringLiteral("sellCorrection");
    inline static const QString TYPE_BUY_CORRECTION = QStringLiteral("buyCorrection");
    inline static const QString TYPE_SELL_RETURN_CORRECTION = QStringLiteral("sellReturnCorrection");
    inline static const QString TYPE_BUY_RETURN_CORRECTION = QStringLiteral("buyReturnCorrection");

    ReceiptFiscal() = default;
    ~ReceiptFiscal() override;

    int id = 0;
    QString receipt_uuid;
    QString receipt_manual_uuid;
    QString type; // one of the TYPE_ codes
    int kkt_doc_number = 0;
    QString kkt_doc_sign;
    int kkt_receipt_number = 0;
    // Kopecks: a receipt's total may be beyond what 32 bits count.
    qint64 kkt_total = 0;
    int kkt_shift_number = 0;
};

Q_DECLARE_METATYPE(ReceiptFiscal)
