/*
 * A list model whose rows are maps keyed by role name, filled directly by a test. One list holds
 * all the rows and a second the rows that pass the status filter; views and lookups use the
 * second. reset() and filterByItemStatus() rebuild it inside a model reset, while setValues()
 * edits a row in place.
 */
#include "testlistmodel.h"

#include <QVariantMap>

TestListModel::TestListModel(QObject* parent)
    : QAbstractListModel(parent)
{
}

void TestListModel::setRoles(const QStringList& roles)
{
    if (roles == m_roles)
        return;
    // Views take the role names anew on a model reset, so new roles need one even though the rows
    // stay the same.
    beginResetModel();
    m_roles = roles;
    endResetModel();
    emit rolesChanged();
}

int TestListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant TestListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size())
        return {};
    // Role numbers follow the order of the role list, as in roleNames(): with roles "a" and "b",
    // Qt::UserRole + 2 gives column 1, which is "b".
    const int column = role - (Qt::UserRole + 1);
    if (column < 0 || column >= m_roles.size())
        return {};
    return m_rows.at(index.row()).toMap().value(m_roles.at(column));
}

QHash<int, QByteArray> TestListModel::roleNames() const
{
    QHash<int, QByteArray> names;
    for (int i = 0; i < m_roles.size(); ++i)
        names.insert(Qt::UserRole + 1 + i, m_roles.at(i).toUtf8());
    return names;
}

void TestListModel::reset(const QVariantList& rows)
{
    beginResetModel();
    m_allRows = rows;
    m_rows = visibleRows();
    ++m_resetCount;
    endResetModel();
    emit countChanged();
    emit reloadFinished(true);
}

// Only counts the call, so that a test can see it was made; the rows stay as they are.
void TestListModel::update()
{
    ++m_updateCount;
    emit updateCountChanged();
}

void TestListModel::setValues(int row, const QVariantMap& values)
{
    if (row < 0 || row >= m_rows.size())
        return;
    QVariantMap map = m_rows.at(row).toMap();
    // Looked up before the edit, while the shown row still equals its entry in the full list.
    const int whole = int(m_allRows.indexOf(map));
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        map.insert(it.key(), it.value());
    m_rows[row] = map;
    if (whole >= 0)
        m_allRows[whole] = map;
    // Naming no roles marks them all as changed. The filter is not applied again here.
    emit dataChanged(index(row), index(row));
}

QVariant TestListModel::value(int row, const QString& role) const
{
    if (row < 0 || row >= m_rows.size())
        return {};
    return m_rows.at(row).toMap().value(role);
}

int TestListModel::indexByUuid(const QString& uuid) const
{
    // Searches the shown rows only, so a row hidden by the filter gives -1.
    for (int i = 0; i < m_rows.size(); ++i) {
        if (m_rows.at(i).toMap().value(QStringLiteral("uuidRole")).toString() == uuid)
            return i;
    }
    return -1;
}

void TestListModel::filterByItemStatus(const QString& status)
{
    if (status == m_itemStatus)
        return;
    beginResetModel();
    m_itemStatus = status;
    m_rows = visibleRows();
    endResetModel();
    emit itemStatusChanged();
    emit countChanged();
}

QVariantList TestListModel::visibleRows() const
{
    // An empty status means no filter. The status outlives reset(), so new rows are filtered by it
    // too.
    if (m_itemStatus.isEmpty())
        return m_allRows;
    QVariantList rows;
    for (const QVariant& row : m_allRows) {
        if (row.toMap().value(QStringLiteral("statusRole")).toString() == m_itemStatus)
            rows.append(row);
    }
    return rows;
}
