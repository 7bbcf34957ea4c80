#pragma once

#include "pages/abstractviewmodel.h"

#include <QHash>
#include <QString>

struct DepartmentReceiptItemRow
{
    QString uuid;
    QString name; // the menu entry's name
    QString status;
    int departmentId = 0;
    bool isPaid = false;
    double quantity = 0.0;
    QString color; // the department's colour
    qint64 createdAt = 0;
    QString measurement;
    double groupQuantity = 0.0;
    QString recipeName;
    bool isItemDeleted = false;
    QString comment; // the item's note to the cook (an allergy, a wish)
};

// The receipt items that one kitchen department has to prepare in the open
// shift, oldest first: one row per item, or per group of like items of one
// order while the terminal groups items.
class SqlDeparmentItemsModel : public AbstractViewModel<DepartmentReceiptItemRow>
{
    Q_OBJECT
public:
    enum Roles {
        UuidRole = Qt::UserRole + 1,
        MenuNameRole,
        StatusRole,
        DepartmentIdRole,
        IsPaidRole,
        DepartmentColorRole,
        QuantityRole,
        CreatedAtRole,
        MeasurementRole,
        IsItemDeletedRole,
        CommentRole,
    };

    // Loads at once.
    SqlDeparmentItemsModel(int departmentId, const AppEnv* env, QObject* parent = nullptr);

    int departmentId() const { return m_departmentId; }

    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QHash<int, QByteArray> roleNames() const override;

    // The text of a reload; binds the shift uuid and the department id.
    static QString statement(bool grouped, bool paidOnly);

protected:
    void templateUpdate() override;

private:
    const AppEnv* m_env;
    int m_departmentId;
};
