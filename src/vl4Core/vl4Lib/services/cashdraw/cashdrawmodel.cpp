/*
 * Serves a flat, read-only list to views and changes it only through clear() and append(), each
 * wrapped in the begin/end calls that keep attached views in step with m_entries.
 */
#include "services/cashdraw/cashdrawmodel.h"

int CashdrawModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_entries.size());
}

QVariant CashdrawModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() < 0 || index.row() >= m_entries.size())
        return {};
    const CashdrawEntry& entry = m_entries.at(index.row());
    switch (role) {
    case 257:
        return entry.type;
    case 258:
        return entry.name;
    case 259:
        return entry.uuid;
    default:
        return {};
    }
}

QHash<int, QByteArray> CashdrawModel::roleNames() const
{
    // 257 is Qt::UserRole + 1, the first numbers free for custom roles; they must match the cases
    // in data().
    return {{257, "type"}, {258, "name"}, {259, "uuid"}};
}

void CashdrawModel::clear()
{
    beginResetModel();
    m_entries.clear();
    endResetModel();
}

void CashdrawModel::append(const CashdrawEntry& entry)
{
    // With two entries present, the new one is announced as row 2.
    const int row = int(m_entries.size());
    beginInsertRows(QModelIndex(), row, row);
    m_entries.append(entry);
    endInsertRows();
}

CashdrawEntry CashdrawModel::at(int row) const
{
    return row >= 0 && row < m_entries.size() ? m_entries.at(row) : CashdrawEntry();
}
