#pragma once

#include "pages/abstractviewmodel.h"
#include "pages/childmodels.h"

#include <QString>

class SqlOrderItemsModel;

struct SqlOrder
{
    QString uuid;
    int number = 0;
    qint64 createdAt = 0;
    QString tableName;
    QString hallName;
    QString userFirstname;
    QString userLastname;
    QString status;
    QString comment;
    int itemCount = 0;
    int readyItemCount = 0;
};

// The orders of the open general shift that still have items in work, oldest
// first; each row hands out the list of its items.
class SqlOrdersViewModel : public AbstractViewModel<SqlOrder>
{
    Q_OBJECT
public:
    enum Roles {
        UuidRole = Qt::UserRole + 1,
        NumberRole,
        OpenDateRole,
        TableNameRole,
        HallNameRole,
        UserFirstNameRole,
        UserLastNameRole,
        StatusNameRole,
        ItemCountRole,
        ItemCountReadyRole,
        CanFinishRole,
        ItemModelRole,
        CommentRole,
    };

    // Loads nothing until the first trigger.
    explicit SqlOrdersViewModel(const AppEnv* env, QObject* parent = nullptr);

    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QHash<int, QByteArray> roleNames() const override;

    // The item list of a listed order (made when missing); null otherwise.
    Q_INVOKABLE SqlOrderItemsModel* itemModel(const QString& orderUuid);
    qsizetype childCount() const { return m_children.size(); }
    // The row of the order with that uuid; -1 when it is not listed (the
    // orders screen finds its selected order again after a reload).
    Q_INVOKABLE int indexByUuid(const QString& orderUuid) const;

    static QString statement(bool paidOnly, qsizetype departmentCount);

public slots:
    void enableChildModels() override;
    void disableChildModels() override;

protected:
    void templateUpdate() override;
    void rowsApplied() override;

private:
    SqlOrderItemsModel* childFor(const QString& orderUuid);

    const AppEnv* m_env;
    ChildModels<QString, SqlOrderItemsModel> m_children;
};
