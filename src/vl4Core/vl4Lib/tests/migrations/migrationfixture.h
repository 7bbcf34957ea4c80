#pragma once

#include "storesnapshot.h"
#include "upgradedataset.h"

#include <gtest/gtest.h>

#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

// Stores of earlier versions and the program's start on them.
//
// A store "of version N" is what the program's migrations 1 to N make of an
// empty file, each step in its own transaction together with its journal row,
// as the versions that shipped those steps left it; it then receives the
// rows of the upgrade data set that its tables can hold.
class MigrationTest : public ::testing::TestWithParam<int>
{
protected:
    void SetUp() override;
    void TearDown() override;

    QString path(const QString& name) const { return m_dir.filePath(name); }

    // Applies the program's migrations `from` to `to` (numbered from 1),
    // leaving out those in `skip`.
    static void applySteps(const QSqlDatabase& db, int from, int to, const QList<int>& skip = {});
    // A store of `version` with the data set; returns the rows stored.
    QList<UpgradeDataSet::Row> buildStore(const QString& file, int version, const QList<int>& skip = {});

    // Starts the local store service on the store as the program does at
    // start-up; the failure it reports, or an empty text.
    QString start(const QString& file);

    // A new store holding the rows a store of `version` must hold after its
    // upgrade, as a snapshot.
    StoreSnapshot expectedStore(const QList<UpgradeDataSet::Row>& inserted, int version);

    static StoreSnapshot snapshot(const QString& file);
    // What "PRAGMA integrity_check" answers.
    static QStringList integrity(const QString& file);

    // The log names of the migrations in list order.
    static QStringList logNames();

    QTemporaryDir m_dir;
    QStringList notices;
};
