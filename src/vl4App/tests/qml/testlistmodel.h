#pragma once

#include <QAbstractListModel>
#include <QStringList>
#include <QVariantList>

// A list model for the screen tests that behaves like the application's view
// models: its roles are numbered from Qt::UserRole + 1 in the order given,
// a reload replaces every row inside one model reset, and it answers the
// lookups the screens make (indexByUuid, filterByItemStatus).
class TestListModel : public QAbstractListModel
{
    Q_OBJECT
    Q_PROPERTY(QStringList roles READ roles WRITE setRoles NOTIFY rolesChanged)
    Q_PROPERTY(int count READ count NOTIFY countChanged)
    Q_PROPERTY(QString itemStatus READ itemStatus NOTIFY itemStatusChanged)
    Q_PROPERTY(int resetCount READ resetCount NOTIFY countChanged)
    // As the application's view models: a reload is running (tests set it).
    Q_PROPERTY(bool isLoading MEMBER m_loading NOTIFY isLoadingChanged)
    // How often update() was asked for (the task list reloads on request).
    Q_PROPERTY(int updateCount MEMBER m_updateCount NOTIFY updateCountChanged)
public:
    explicit TestListModel(QObject* parent = nullptr);

    QStringList roles() const { return m_roles; }
    void setRoles(const QStringList& roles);
    int count() const { return int(m_rows.size()); }
    QString itemStatus() const { return m_itemStatus; }
    int resetCount() const { return m_resetCount; }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QHash<int, QByteArray> roleNames() const override;

    // Replaces every row (maps of role name to value) inside one model reset.
    Q_INVOKABLE void reset(const QVariantList& rows);
    // As the task list's reload: counted, the rows stay.
    Q_INVOKABLE void update() { ++m_updateCount; emit updateCountChanged(); }
    // Changes some values of one row in place.
    Q_INVOKABLE void setValues(int row, const QVariantMap& values);
    // The value of one role of one row (undefined when out of range).
    Q_INVOKABLE QVariant value(int row, const QString& role) const;
    // The row whose "uuidRole" equals the uuid; -1 when none.
    Q_INVOKABLE int indexByUuid(const QString& uuid) const;
    // Keeps only the rows whose "statusRole" equals the status (the department
    // item lists); an empty status shows every row.
    Q_INVOKABLE void filterByItemStatus(const QString& status);

signals:
    // As the application's view models: a reload has ended.
    void reloadFinished(bool ok);
    void rolesChanged();
    void countChanged();
    void itemStatusChanged();
    void isLoadingChanged();
    void updateCountChanged();

private:
    QVariantList visibleRows() const;

    QStringList m_roles;
    QVariantList m_allRows;
    QVariantList m_rows;
    QString m_itemStatus;
    int m_resetCount = 0;
    int m_updateCount = 0;
    bool m_loading = false;
};
