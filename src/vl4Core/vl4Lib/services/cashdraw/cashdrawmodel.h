#pragma once

#include "services/cashdraw/cashdrawentry.h"

#include <QAbstractListModel>
#include <QList>

// The devices that can open a cash drawer, registers first, for the screen:
// roles 257 "type", 258 "name", 259 "uuid".
class CashdrawModel : public QAbstractListModel
{
    Q_OBJECT
public:
    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QHash<int, QByteArray> roleNames() const override;

    void clear();
    void append(const CashdrawEntry& entry);
    // A copy of the entry at the row; an empty entry outside the list.
    CashdrawEntry at(int row) const;

private:
    QList<CashdrawEntry> m_entries;
};
