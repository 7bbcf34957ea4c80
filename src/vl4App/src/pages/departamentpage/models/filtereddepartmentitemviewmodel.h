#pragma once

#include <QSortFilterProxyModel>
#include <QString>

// A department's item list filtered by one item status ("pending",
// "preparing" or "ready"), as the department card shows it.
class FilteredDepartmentItemViewModel : public QSortFilterProxyModel
{
    Q_OBJECT
    Q_PROPERTY(QString itemStatus READ itemStatus NOTIFY itemStatusChanged)
public:
    explicit FilteredDepartmentItemViewModel(QAbstractItemModel* source, QObject* parent = nullptr);

    QString itemStatus() const { return m_status; }

public slots:
    // Shows only the items whose status equals `status` exactly.
    void filterByItemStatus(QString status);

signals:
    void itemStatusChanged();

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const override;

private:
    QString m_status;
};
