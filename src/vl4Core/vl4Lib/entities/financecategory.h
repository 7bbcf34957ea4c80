#pragma once

#include "entities/readrecord.h"

#include <QMetaType>
#include <QString>

// A category of cash transactions (table "finance_category"), read from the store.
class FinanceCategory : public ReadRecord<FinanceCategory>
{
    Q_GADGET
    Q_PROPERTY(int id MEMBER id FINAL)
    Q_PROPERTY(int parent_id MEMBER parent_id FINAL)
    Q_PROPERTY(QString name MEMBER name FINAL)
    Q_PROPERTY(bool is_active MEMBER is_active FINAL)
    Q_PROPERTY(bool allow_replenishment MEMBER allow_replenishment FINAL)
    Q_PROPERTY(bool allow_expense MEMBER allow_expense FINAL)
    Q_PROPERTY(bool allow_transfer MEMBER allow_transfer FINAL)
    Q_PROPERTY(qlonglong created_at MEMBER created_at FINAL)
    Q_PROPERTY(qlonglong updated_at MEMBER updated_at FINAL)
    Q_PROPERTY(qlonglong deleted_at MEMBER deleted_at FINAL)

public:
    inline static const QString staticTableName = QStringLiteral("finance_category");

    FinanceCategory() = default;
    ~FinanceCategory() override;

    bool isValid() const override { return id != 0; }

    int id = 0;
    int parent_id = 0; // 0 for none
    QString name;
    bool is_active = false;
    bool allow_replenishment = false;
    bool allow_expense = false;
    bool allow_transfer = false;
    qint64 created_at = 0;
    qint64 updated_at = 0;
    qint64 deleted_at = 0; // 0 while the row is not deleted
};

Q_DECLARE_METATYPE(FinanceCategory)
