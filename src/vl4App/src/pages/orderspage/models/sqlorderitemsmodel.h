#pragma once

#include "pages/abstractviewmodel.h"
#include "pages/childmodels.h"

#include <QString>

class SqlRecipeChangeModel;

struct SqlOrderItem
{
    QString uuid; // of the item (of one item of a group)
    double quantity = 0.0;
    double groupQuantity = 0.0;
    qint64 createdAt = 0;
    QString name;
    QString color;
    QString status;
    QString measurement;
    QString recipeName;
    QString comment;
    bool isItemDeleted = false;
};

// The receipt items in work of one order, oldest first, for the inner list
// of an order card; simple items of one menu position are summed into one row
// while the terminal groups items. Each row hands out its item's recipe
// change list.
class SqlOrderItemsModel : public AbstractViewModel<SqlOrderItem>
{
    Q_OBJECT
public:
    enum Roles {
        UuidRole = Qt::UserRole + 1,
        QuantityRole,
        CreatedAtRole,
        MenuNameRole,
        DepartmentColorRole,
        StatusRole,
        MeasurementRole,
        CommentRole,
        RecipeChangeModelRole,
        IsItemDeletedRole,
    };

    // Loads at once.
    SqlOrderItemsModel(const AppEnv* env, const QString& orderUuid, QObject* parent = nullptr);

    QString orderUuid() const { return m_orderUuid; }

    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QHash<int, QByteArray> roleNames() const override;

    Q_INVOKABLE SqlRecipeChangeModel* recipeChangeModel(const QString& itemUuid);
    qsizetype childCount() const { return m_children.size(); }

    static QString statement(bool grouped, qsizetype departmentCount);

public slots:
    // The status of the row; a null text for a row outside the list.
    QString status(int row);

    void enableChildModels() override;
    void disableChildModels() override;

protected:
    void templateUpdate() override;
    void rowsApplied() override;

private:
    SqlRecipeChangeModel* childFor(const QString& itemUuid);

    const AppEnv* m_env;
    QString m_orderUuid;
    ChildModels<QString, SqlRecipeChangeModel> m_children;
};
