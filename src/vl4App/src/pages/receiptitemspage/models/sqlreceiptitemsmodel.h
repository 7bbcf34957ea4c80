#pragma once

#include "pages/abstractviewmodel.h"
#include "pages/childmodels.h"

#include <QString>

class SqlRecipeChangeModel;

struct SqlReceiptItem
{
    QString uuid;
    QString receiptUuid;
    int menuId = 0;
    qint64 createdAt = 0;
    qint64 orderCreatedAt = 0;
    QString comment;
    QString menuName;
    QString menuImage;
    QString menuIcon;
    QString recipeName;
    int orderNumber = 0;
    QString tableName;
    QString hallName;
    QString userFirstname;
    QString userLastname;
    double quantity = 0.0;
    double groupQuantity = 0.0;
    QString measurement;
    QString status;
    bool hasRecipe = false;
    bool isItemDeleted = false;
};

// Every receipt item of the general shift that was sent to the kitchen and is
// not ready yet, oldest first, with its order, table, hall and waiter. Each
// row hands out the recipe change list of its item.
class SqlReceiptItemsModel : public AbstractViewModel<SqlReceiptItem>
{
    Q_OBJECT
public:
    enum Roles {
        UuidRole = Qt::UserRole + 1,
        CreatedAtRole,
        OrderCreatedAtRole,
        CommentRole,
        MenuNameRole,
        MenuImageRole,
        MenuIconRole,
        OrderNumberRole,
        TableNameRole,
        HallNameRole,
        UserFirstNameRole,
        UserLastNameRole,
        QuantityRole,
        StatusRole,
        IsHasRecipeRole,
        RecipeChangeModelRole,
        MeasurementRole,
        ReceiptUuidRole,
        MenuIdRole,
        IsItemDeletedRole,
    };

    // Loads nothing until the first trigger.
    explicit SqlReceiptItemsModel(const AppEnv* env, QObject* parent = nullptr);

    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QHash<int, QByteArray> roleNames() const override;

    // The recipe change list of a listed item (made when missing); null for an
    // item that is not listed.
    Q_INVOKABLE SqlRecipeChangeModel* recipeChangeModel(const QString& itemUuid);
    qsizetype childCount() const { return m_children.size(); }

    static QString statement(bool grouped, bool paidOnly, qsizetype departmentCount);

public slots:
    // The position of the item among the rows that are not ready; -1 when none.
    int indexByUuid(QString itemUuid);

    void enableChildModels() override;
    void disableChildModels() override;

protected:
    void rowsApplied() override;

private slots:
    void templateUpdate() override;

private:
    SqlRecipeChangeModel* childFor(const QString& itemUuid);

    const AppEnv* m_env;
    ChildModels<QString, SqlRecipeChangeModel> m_children;
};
