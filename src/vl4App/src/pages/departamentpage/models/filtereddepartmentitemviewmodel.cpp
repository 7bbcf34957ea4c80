/*
 * Narrows an item list to the rows whose status role equals the chosen status, without changing
 * the source.
 */
#include "pages/departamentpage/models/filtereddepartmentitemviewmodel.h"

#include "pages/departamentpage/models/sqldeparmentitemsmodel.h"

FilteredDepartmentItemViewModel::FilteredDepartmentItemViewModel(QAbstractItemModel* source, QObject* parent)
    : QSortFilterProxyModel(parent)
{
    setSourceModel(source);
}

void FilteredDepartmentItemViewModel::filterByItemStatus(QString status)
{
    if (status == m_status)
        return;
    // The new status must be stored first: invalidateFilter makes the proxy test its rows again
    // with filterAcceptsRow, which compares against m_status.
    m_status = std::move(status);
    invalidateFilter();
    emit itemStatusChanged();
}

bool FilteredDepartmentItemViewModel::filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const
{
    const QAbstractItemModel* source = sourceModel();
    if (!source)
        return false;
    const QModelIndex index = source->index(sourceRow, 0, sourceParent);
    return source->data(index, SqlDeparmentItemsModel::StatusRole).toString() == m_status;
}
