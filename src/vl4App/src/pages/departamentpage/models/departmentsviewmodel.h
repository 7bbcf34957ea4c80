#pragma once

#include "pages/abstractviewmodel.h"
#include "pages/childmodels.h"

#include <QHash>
#include <QString>

class FilteredDepartmentItemViewModel;
class SqlDeparmentItemsModel;

struct DepartmentRow
{
    int id = 0;
    QString name;
    QString color;
    int pendingCount = 0;
    int prepareCount = 0;
    int readyCount = 0;
};

// The kitchen departments with the number of their items in the open shift
// that are pending, being prepared and ready. Each department has an item
// list behind a status filter, made when the card first asks for it.
class DepartmentsViewModel : public AbstractViewModel<DepartmentRow>
{
    Q_OBJECT
public:
    enum Roles {
        IdRole = Qt::UserRole + 1,
        NameRole,
        ColorRole,
        ItemModelRole,
        ItemPrepareCountRole,
        ItemPendingCountRole,
        ItemReadyCountRole,
    };

    // Loads nothing until the first trigger.
    explicit DepartmentsViewModel(const AppEnv* env, QObject* parent = nullptr);

    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QHash<int, QByteArray> roleNames() const override;

    // The department's filtered item list (made, filtered by "pending", when missing).
    Q_INVOKABLE FilteredDepartmentItemViewModel* getOrCreateItemModel(int departmentId);
    // The department's item list, when it has been made.
    SqlDeparmentItemsModel* itemModel(int departmentId) const { return m_items.find(departmentId); }

    static QString statement(bool paidOnly, qsizetype departmentCount);

public slots:
    void enableChildModels() override;
    void disableChildModels() override;

protected:
    void templateUpdate() override;
    void rowsApplied() override;

private:
    // Drops the lists of the departments that are no longer listed.
    void clearUnusedModels();

    const AppEnv* m_env;
    ChildModels<int, SqlDeparmentItemsModel> m_items;
    QHash<int, FilteredDepartmentItemViewModel*> m_filtered;
};
