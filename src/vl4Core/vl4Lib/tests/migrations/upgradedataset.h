#pragma once

#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QVariantMap>

// The rows of upgrade_dataset.json beside this file, and what an upgrade must
// make of them.
class UpgradeDataSet
{
public:
    struct Row {
        QString table;
        QVariantMap values; // as stored (only the columns the store had)
        QVariantMap full;   // as the data set gives them, for every version
    };

    static const UpgradeDataSet& instance();

    // Inserts every row whose table the store has, with the columns it has;
    // returns the rows as inserted.
    QList<Row> insert(const QSqlDatabase& db) const;
    // The rows that a store of `version` holding `inserted` must hold once it
    // is upgraded: carried columns filled, dropped rows gone, changed values
    // set.
    QList<Row> upgraded(const QList<Row>& inserted, int version) const;
    // Inserts rows, leaving out the columns the store lacks; fails the test
    // when a row cannot be stored.
    static void insertRows(const QSqlDatabase& db, const QList<Row>& rows);

private:
    struct Carried {
        QString table;
        QString column;
        int since = 0;
        bool fixed = false;
        QVariant value;
    };
    struct Dropped {
        QString table;
        int before = 0;
    };
    struct Changed {
        QString table;
        QVariantMap where;
        QString column;
        int before = 0;
        QVariant value;
    };

    UpgradeDataSet();

    QList<Row> m_rows;
    QList<Carried> m_carried;
    QList<Dropped> m_dropped;
    QList<Changed> m_changed;
};
