#pragma once

#include "pages/abstractviewmodel.h"

#include <QString>

struct SqlRecipeChange
{
    QString uuid; // the receipt item's
    QString name; // the replacement's nomenclature
    QString recipeName; // the replacement's recipe variant, empty without one
    double quantity = 0.0;
};

// The recipe changes of one receipt item that are not deleted.
class SqlRecipeChangeModel : public AbstractViewModel<SqlRecipeChange>
{
    Q_OBJECT
public:
    enum Roles {
        ReceiptItemUuidRole = Qt::UserRole + 1,
        NameRole,
        QuantityRole,
    };

    // Loads at once.
    SqlRecipeChangeModel(QString receiptItemUuid, const AppEnv* env, QObject* parent = nullptr);

    QString receiptItemUuid() const { return m_receiptItemUuid; }

    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QHash<int, QByteArray> roleNames() const override;

private slots:
    void templateUpdate() override;

private:
    QString m_receiptItemUuid;
};
